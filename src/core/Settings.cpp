// SPDX-License-Identifier: GPL-3.0-or-later
#include "Settings.h"

#include "AudioFiles.h"
#include "Loudness.h"
#include "OptionWords.h"
#include "Platform.h"
#include "TagNaming.h"

#include <QDir>
#include <QThread>
#include <algorithm>

namespace
{

// Only the bare "~" or a leading "~/" is expanded: "~/Music" loses its first character and becomes
// the home folder plus "/Music", while "~name/Music" comes back unchanged.
QString expandTilde(const QString &path)
{
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

QString Settings::outputFolder() const
{
    const QVariant stored = m_platform.setting(outputFolderKey);
    // The type is checked before the text because a QVariant holding a number would also convert
    // to a string. A relative path such as "Music" falls through to the home folder.
    if (stored.typeId() == QMetaType::QString) {
        const QString path = stored.toString();
        if (path.startsWith(QLatin1Char('/')))
            return path;
    }
    return QDir::homePath();
}

bool Settings::setOutputFolder(const QString &folder)
{
    return m_platform.setSetting(outputFolderKey, expandTilde(folder));
}

int Settings::jobs() const
{
    const QVariant stored = m_platform.setting(jobsKey);
    bool ok = false;
    const int value = stored.toInt(&ok);
    // With 8 as maxJobs(), a stored 20 gives 8 and a stored 0 gives 1; text that is no number
    // leaves ok false and gives 1. Clamping again on reading matters because the store may hold a
    // value setJobs() never wrote, or one from a machine with more threads.
    return ok ? std::clamp(value, 1, maxJobs()) : 1;
}

bool Settings::setJobs(int jobs)
{
    return m_platform.setSetting(jobsKey, std::clamp(jobs, 1, maxJobs()));
}

int Settings::maxJobs()
{
    // The lower bound of 1 keeps the ranges passed to std::clamp valid, since an upper limit below
    // the lower one is undefined behaviour.
    return std::max(1, QThread::idealThreadCount());
}

int Settings::stallSeconds() const
{
    bool ok = false;
    const int value = m_platform.setting(stallSecondsKey).toInt(&ok);
    // A number out of range is pulled to the nearer end, so 0 becomes 1 and 90000 becomes 86400;
    // only a missing or unreadable value gives the default of 60.
    return ok ? std::clamp(value, 1, 86400) : defaultStallSeconds;
}

bool Settings::setStallSeconds(int seconds)
{
    return m_platform.setSetting(stallSecondsKey, std::clamp(seconds, 1, 86400));
}

namespace
{

bool isRate(const QString &text)
{
    return OptionWords::isSampleRate(text);
}

// Blank text passes, so a volume may be left out; surrounding spaces are ignored for the check
// only, and the stored text keeps them.
bool isVolume(const QString &text)
{
    return text.trimmed().isEmpty() || OptionWords::isVolume(text.trimmed());
}

// One bad pattern rejects the whole text, and a text that splits into no patterns passes, because
// all_of is true for an empty list.
bool isNamePatterns(const QString &text)
{
    const QStringList patterns = AudioFiles::NamePatterns::split(text);
    return std::all_of(patterns.cbegin(), patterns.cend(), [](const QString &pattern) {
        return AudioFiles::NamePatterns::problem(pattern).isEmpty();
    });
}

bool isPattern(const QString &text)
{
    return TagNaming::patternProblem(text).isEmpty();
}

bool isAlbumGrouping(const QString &text)
{
    return text == QLatin1String("folder") || text == QLatin1String("tag");
}

bool isTarget(const QString &text)
{
    bool number = false;
    const double target = text.toDouble(&number);
    return number && target >= Loudness::lowestTarget && target <= Loudness::highestTarget;
}

} // namespace

// An entry with two values has no check, so text() returns whatever text is stored under its key.
// The keys are what finds existing choices again: renaming one makes its stored value unreachable.
const TextSetting Settings::inputType{QStringLiteral("inputType"), {}};
const TextSetting Settings::inputEncoding{QStringLiteral("inputEncoding"), {}};
const TextSetting Settings::inputSize{QStringLiteral("inputSize"), {}};
const TextSetting Settings::inputRate{QStringLiteral("inputRate"), {}, isRate};
const TextSetting Settings::outputType{QStringLiteral("outputType"), {}};
const TextSetting Settings::outputEncoding{QStringLiteral("outputEncoding"), {}};
const TextSetting Settings::outputSize{QStringLiteral("outputSize"), {}};
const TextSetting Settings::outputRate{QStringLiteral("outputRate"), {}, isRate};
const TextSetting Settings::channels{QStringLiteral("channels"), {}};
const TextSetting Settings::placement{QStringLiteral("placement"), {}};
const TextSetting Settings::whenTaken{QStringLiteral("whenTaken"), {}};
const TextSetting Settings::volume{QStringLiteral("volume"), {}, isVolume};
const TextSetting Settings::namePattern{QStringLiteral("namePattern"), {}, isPattern};
const TextSetting Settings::listSplitter{QStringLiteral("listSplitter"), {}};
const TextSetting Settings::listColumns{QStringLiteral("listColumns"), {}};
const TextSetting Settings::alsoCopy{QStringLiteral("alsoCopy"), {}, isNamePatterns};
const TextSetting Settings::sharedQuality{QStringLiteral("quality"), {}};
const SwitchSetting Settings::inputRateOn{QStringLiteral("inputRateOn"), false};
const SwitchSetting Settings::outputRateOn{QStringLiteral("outputRateOn"), false};
const SwitchSetting Settings::inputOptionsShown{QStringLiteral("inputOptionsShown"), false};
const SwitchSetting Settings::verbose{QStringLiteral("verbose"), false};
const SwitchSetting Settings::copyLossy{QStringLiteral("copyLossy"), false};
const SwitchSetting Settings::replayGain{QStringLiteral("replayGain"), false};
const SwitchSetting Settings::normalize{QStringLiteral("normalize"), false};
const TextSetting Settings::albumBy{QStringLiteral("albumBy"), QStringLiteral("folder"),
                                    isAlbumGrouping};
const TextSetting Settings::normalizeTarget{QStringLiteral("normalizeTarget"),
                                            QStringLiteral("-16"), isTarget};
const SwitchSetting Settings::forDevices{QStringLiteral("forDevices"), false};
const SwitchSetting Settings::splitCue{QStringLiteral("splitCue"), true};

TextSetting Settings::quality(const QString &outputTypeTitle)
{
    // The title is appended with its dot, so ".mp3" gives the key "quality.mp3", apart from the
    // plain "quality" of sharedQuality.
    return {QStringLiteral("quality") + outputTypeTitle, {}};
}

QString Settings::stored(const QString &key) const
{
    const QVariant value = m_platform.setting(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString Settings::text(const TextSetting &setting) const
{
    const QVariant value = m_platform.setting(setting.key);
    if (value.typeId() != QMetaType::QString)
        return setting.fallback;
    const QString text = value.toString();
    // The check is skipped where the setting has none and for an empty stored text, which is
    // returned as it is. Only a non-empty text that fails is replaced by the fallback, and the
    // store itself is left alone here; dropUnusable() is what rewrites it.
    return setting.valid && !text.isEmpty() && !setting.valid(text) ? setting.fallback : text;
}

// The value is stored unchecked; the check is applied when text() or dropUnusable() reads it back.
bool Settings::setText(const TextSetting &setting, const QString &value)
{
    return m_platform.setSetting(setting.key, value);
}

bool Settings::isOn(const SwitchSetting &setting) const
{
    const QVariant value = m_platform.setting(setting.key);
    if (!value.isValid())
        return setting.fallback;
    // Besides the "1" and "0" that setOn() writes, this accepts a real bool and text by QVariant's
    // rules: empty text and "false" are off, other text such as "yes" is on.
    return value.toString() != QLatin1String("0") && value.toBool();
}

bool Settings::setOn(const SwitchSetting &setting, bool on)
{
    return m_platform.setSetting(setting.key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QList<std::pair<QString, QString>> Settings::dropUnusable(const QList<TextSetting> &settings)
{
    QList<std::pair<QString, QString>> dropped;
    for (const TextSetting &setting : settings) {
        const QString value = stored(setting.key);
        // Values that are missing or not text arrive here as empty from stored() and are left in
        // place, since text() already answers them with the fallback.
        if (!setting.valid || value.isEmpty() || setting.valid(value))
            continue;
        // The old value is kept for the caller before it is overwritten. A normalizeTarget of
        // "abc", for example, is returned as that key with "abc", and "-16" goes into the store.
        dropped.append({setting.key, value});
        m_platform.setSetting(setting.key, setting.fallback);
    }
    return dropped;
}

// Unlike isStoredOn(), a missing value counts as on here; the two differ only in that case, so the
// choice between them sets a switch's default.
bool Settings::isOn(const QString &key) const
{
    const QVariant stored = m_platform.setting(key);
    return !stored.isValid() || (stored.toString() != QLatin1String("0") && stored.toBool());
}

bool Settings::keepTags() const
{
    return isOn(keepTagsKey);
}

bool Settings::verifyOutputs() const
{
    return isStoredOn(verifyOutputsKey);
}

bool Settings::isStoredOn(const QString &key) const
{
    const QVariant stored = m_platform.setting(key);
    return stored.isValid() && stored.toString() != QLatin1String("0") && stored.toBool();
}

bool Settings::problemsOnly() const
{
    return isStoredOn(problemsOnlyKey);
}

bool Settings::setProblemsOnly(bool only)
{
    // A bool is handed over here, not the "1" or "0" of setOn(); isStoredOn() and isOn() read
    // either form.
    return m_platform.setSetting(problemsOnlyKey, only);
}

bool Settings::setVerifyOutputs(bool verify)
{
    return m_platform.setSetting(verifyOutputsKey, verify);
}

bool Settings::timeLeft() const
{
    return isOn(timeLeftKey);
}

bool Settings::setKeepTags(bool keep)
{
    return m_platform.setSetting(keepTagsKey, keep);
}

bool Settings::lowerChildPriority() const
{
    return isOn(lowerChildPriorityKey);
}
