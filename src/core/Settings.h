// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <utility>

class Platform;

// One remembered text choice: its key, its default (empty: the control's own), and what a stored
// value must pass to be used (a volume must be a number); nothing to pass where any text will do.
struct TextSetting {
    QString key;
    QString fallback;
    bool (*valid)(const QString &) = nullptr;
};

// One remembered switch, with the value it has until the person changes it.
struct SwitchSetting {
    QString key;
    bool fallback = false;
};

// Every remembered choice in one place: each key with its default and the clean-up of what was
// stored, so that the code and the tests read the same values.
class Settings
{
public:
    explicit Settings(Platform &platform) : m_platform(platform) {}

    static inline const QString outputFolderKey = QStringLiteral("path");
    static inline const QString jobsKey = QStringLiteral("jobs");

    // The stored folder, or the home folder when nothing usable is stored: only an absolute path
    // may ever end up in front of an output file name.
    QString outputFolder() const;
    // Stored with a leading "~" expanded. The setters answer false when the store could not
    // be written.
    bool setOutputFolder(const QString &folder);

    // Conversions at once: 1 unless stored, and never outside 1 to maxJobs().
    int jobs() const;
    bool setJobs(int jobs);
    static int maxJobs();

    // Whether sox children run at a slightly lower CPU priority than the window, so that it
    // stays responsive while they fill the machine: on unless stored as "0" or false.
    static inline const QString lowerChildPriorityKey = QStringLiteral("lowerChildPriority");
    bool lowerChildPriority() const;
    // The nice increment that lower priority means.
    static constexpr int childNiceIncrement = 1;

    // Whether each output gets its input's tags and pictures: on unless stored off.
    static inline const QString keepTagsKey = QStringLiteral("keepTags");
    bool keepTags() const;
    bool setKeepTags(bool keep);

    // Whether every output is decoded in full before it takes its name, not only where that is
    // cheap or the disk gave trouble: off unless stored on.
    static inline const QString verifyOutputsKey = QStringLiteral("verifyOutputs");
    bool verifyOutputs() const;
    bool setVerifyOutputs(bool verify);

    // How long the programs of a conversion may read and write nothing before its file is given
    // up on: defaultStallSeconds unless stored, never outside 1 s to a day.
    static inline const QString stallSecondsKey = QStringLiteral("stallSeconds");
    static constexpr int defaultStallSeconds = 60;
    int stallSeconds() const;
    bool setStallSeconds(int seconds);

    // Whether a batch reads the lengths of its inputs, to weigh its time left by them: on unless
    // stored off (reading thousands of headers on a slow share costs time of its own).
    static inline const QString timeLeftKey = QStringLiteral("timeLeft");
    bool timeLeft() const;

    // Whether the file table shows only the files with a problem: off unless stored on.
    static inline const QString problemsOnlyKey = QStringLiteral("problemsOnly");
    bool problemsOnly() const;
    bool setProblemsOnly(bool only);

    // The remembered choices of the window, each with its key, default and check.
    static const TextSetting inputType, inputEncoding, inputSize, inputRate, outputType,
        outputEncoding, outputSize, outputRate, channels, placement, whenTaken, volume, namePattern,
        listSplitter, listColumns, alsoCopy;
    static const SwitchSetting inputRateOn, outputRateOn, inputOptionsShown, verbose, copyLossy;
    // ReplayGain tags ("replayGain", off), albums by "folder" or "tag" ("albumBy"), and
    // normalisation ("normalize", off) to a target in LUFS ("normalizeTarget", -16).
    static const SwitchSetting replayGain, normalize;
    static const TextSetting albumBy, normalizeTarget;
    // Outputs for portable players and car stereos: names a FAT card takes, ID3v2.3, small JPEG
    // covers, one value per tag field.
    static const SwitchSetting forDevices;
    // An album with a CUE sheet is cut into its tracks (on until turned off).
    static const SwitchSetting splitCue;
    // The quality of one output type (".mp3"): each type has a scale of its own.
    static TextSetting quality(const QString &outputTypeTitle);
    // Where one quality for every type was kept before each had its own.
    static const TextSetting sharedQuality;

    // The stored text, or the default where none is stored, it is not text, or it fails its
    // check.
    QString text(const TextSetting &setting) const;
    bool setText(const TextSetting &setting, const QString &value);
    bool isOn(const SwitchSetting &setting) const;
    bool setOn(const SwitchSetting &setting, bool on);
    // Every stored text of these that fails its check, put back to its default in the store, as
    // the setting's key and the value dropped; said once at start, so that a stored value never
    // stops a Run unseen.
    QList<std::pair<QString, QString>> dropUnusable(const QList<TextSetting> &settings);

private:
    // The stored text of a key: empty when none is stored or it is not text.
    QString stored(const QString &key) const;
    // A switch that is on unless stored as "0" or false.
    bool isOn(const QString &key) const;
    // A switch that is off unless stored as true.
    bool isStoredOn(const QString &key) const;

    Platform &m_platform;
};
