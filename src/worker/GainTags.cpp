// SPDX-License-Identifier: GPL-3.0-or-later
#include "GainTags.h"

#include "CachedFileStream.h"
#include "TagFile.h"
#include "core/Loudness.h"

#include <QCoreApplication>
#include <QHash>
#include <aifffile.h>
#include <algorithm>
#include <cstring>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <memory>
#include <mp4file.h>
#include <mpegfile.h>
#include <tpropertymap.h>
#include <wavfile.h>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("GainTags", text);
}

// Goes through UTF-8, as qString() does on the way back, so text beyond Latin-1 survives the round
// trip.
TagLib::String tagString(const QString &text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

QString qString(const TagLib::String &text)
{
    return QString::fromStdString(text.to8Bit(true));
}

const TagLib::String mp4Prefix("----:com.apple.iTunes:");

// MP4's free-form items of the gain tags, in whatever case they were written.
bool isMp4GainItem(const TagLib::String &key)
{
    if (!key.startsWith(mp4Prefix))
        return false;
    // Only the name is compared without regard to case; the prefix before it has to match exactly.
    const QString name = qString(key.substr(mp4Prefix.size())).toUpper();
    return Loudness::gainKeys().contains(name);
}

// Gives 3 only for a tag whose header says 2.3. A missing tag, or one of any other version, gives
// 4.
int id3Version(const TagLib::ID3v2::Tag *tag)
{
    return tag && tag->header()->majorVersion() == 3 ? 3 : 4;
}

// Writes only what it was asked to: an MP3's or a WAV's other tags, which sox may have written,
// stay, and the ID3v2 tag keeps the version it has.
bool save(TagLib::File *file)
{
#if TAGLIB_MAJOR_VERSION >= 2 || TAGLIB_MINOR_VERSION >= 12
    const auto version = [](const TagLib::ID3v2::Tag *tag) {
        return id3Version(tag) == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    };
    // Only the ID3v2 tag is written, nothing else is stripped, and its fields are not copied into
    // an ID3v1 tag.
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        return mpeg->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                          version(mpeg->ID3v2Tag()), TagLib::File::DoNotDuplicate);
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return wav->save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone,
                         version(wav->ID3v2Tag()));
    if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file))
        return aiff->save(version(aiff->tag()));
#else
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        return mpeg->save(TagLib::MPEG::File::ID3v2, false, id3Version(mpeg->ID3v2Tag()), false);
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return wav->save(TagLib::RIFF::WAV::File::AllTags, false, id3Version(wav->ID3v2Tag()));
#endif
    // Types without a version to choose, such as FLAC or MP4, are saved by TagLib's general call.
    return file->save();
}

} // namespace

namespace GainTags
{

// The names are matched exactly and in lower case; for others rewrite() returns without opening
// the file.
bool holdsGains(const QString &type)
{
    static const QStringList types{
        QStringLiteral("mp3"),    QStringLiteral("flac"), QStringLiteral("ogg"),
        QStringLiteral("vorbis"), QStringLiteral("oga"),  QStringLiteral("wav"),
        QStringLiteral("aiff"),   QStringLiteral("aif"),  QStringLiteral("aifc"),
        QStringLiteral("aiffc"),  QStringLiteral("wv"),   QStringLiteral("m4a"),
        QStringLiteral("mp4"),    QStringLiteral("m4b"),  QStringLiteral("opus")};
    return types.contains(type);
}

// Reads the gains held, lets wanted decide from them which there should be, and compares the
// resulting tags with those in the file. It saves only on a difference, so a second run with the
// same answer leaves the file untouched.
Written rewrite(const QByteArray &path, const QString &type, bool preferR128,
                const std::function<GainRules::Gains(const GainRules::Gains &held)> &wanted)
{
    if (!holdsGains(type))
        return {};
    // Declared before the file that is opened on it, so that it is destroyed after it.
    CachedFileStream stream(path, false);
    const std::unique_ptr<TagLib::File> file = TagFile::open(stream, type, false);
    if (!file || !file->isValid() || stream.readOnly())
        return {false, tr("the file could not be opened for its gain tags"), {}};
    auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file.get());
    TagLib::PropertyMap properties = file->properties();
    // MP4's free-form items, by their names in upper case: TagLib's property map does not name
    // them all.
    QHash<QString, QString> mp4Items;
    // Items whose names differ only in case share one key here, and the last in the map's order
    // wins.
    if (mp4)
        for (const auto &item : mp4->tag()->itemMap())
            if (isMp4GainItem(item.first) && !item.second.toStringList().isEmpty())
                mp4Items.insert(qString(item.first.substr(mp4Prefix.size())).toUpper(),
                                qString(item.second.toStringList().front()));
    // The rules ask for each tag through this lookup, which hides where the type stores it; a tag
    // that is absent or has no value gives a null string.
    const GainRules::Gains held = GainRules::read(
        [&](const QString &key) {
            if (mp4)
                return mp4Items.value(key);
            const auto found = properties.find(tagString(key));
            return found == properties.end() || found->second.isEmpty()
                       ? QString()
                       : qString(found->second.front());
        },
        preferR128);
    const bool opus = type == QLatin1String("opus");
    const GainRules::Gains gains = wanted(held);
    const QList<QPair<QString, QString>> tags = GainRules::tags(gains, opus);
    // Written again only where something changes: the gains, or tags a player of this type
    // does not read (REPLAYGAIN_* in Opus, R128_* elsewhere, MP4's items in upper case).
    bool same = gains == held;
    for (const QString &key : Loudness::gainKeys()) {
        const auto found = properties.find(tagString(key));
        const bool present = found != properties.end();
        const auto wantedTag = std::find_if(tags.cbegin(), tags.cend(),
                                            [&key](const auto &tag) { return tag.first == key; });
        // Each gain key has to be present exactly when it is wanted, with one value of the very
        // text that would be written. A key with two values is thus written again even if the
        // first is right.
        if (present != (wantedTag != tags.cend()) ||
            (present &&
             (found->second.size() != 1 || qString(found->second.front()) != wantedTag->second)))
            same = false;
    }
    if (mp4)
        for (const auto &item : mp4->tag()->itemMap())
            if (isMp4GainItem(item.first)) {
                // An item named REPLAYGAIN_TRACK_GAIN causes a rewrite even if its value is right,
                // as it is to be replaced by replaygain_track_gain.
                const QString name = qString(item.first.substr(mp4Prefix.size()));
                same = same && name == name.toLower();
            }
    if (same)
        return {};
    if (mp4) {
        // Free-form items of their own, in the case players look them up by.
        TagLib::StringList stale;
        // The keys are gathered first, because removing items while walking the map would
        // invalidate the iterator.
        for (const auto &item : mp4->tag()->itemMap())
            if (isMp4GainItem(item.first))
                stale.append(item.first);
        for (const TagLib::String &key : stale)
            mp4->tag()->removeItem(key);
        // The keys of tags are in upper case, as the comparison above needs them, and are lowered
        // only here.
        for (const auto &[key, value] : tags)
            mp4->tag()->setItem(mp4Prefix + tagString(key.toLower()),
                                TagLib::MP4::Item(TagLib::StringList(tagString(value))));
    } else {
        // All gain keys go before the wanted ones are set, so one that is no longer wanted does
        // not linger. The other properties remain in the map and are handed back with it.
        for (const QString &key : Loudness::gainKeys())
            properties.erase(tagString(key));
        for (const auto &[key, value] : tags)
            properties.replace(tagString(key), TagLib::StringList(tagString(value)));
        file->setProperties(properties);
    }
    Written written;
    // Set before saving and kept if that fails, as a failed save may already have changed the
    // file.
    written.wrote = true;
    const bool saved = save(file.get());
    // An error of the stream comes first: it names the system's reason, such as a full disk, where
    // TagLib's result says only that saving failed. It also counts when save() returned true.
    if (const int error = stream.writeError(); error != 0)
        written.writeError = QString::fromLocal8Bit(std::strerror(error));
    else if (!saved)
        written.problem = tr("the gain tags could not be written");
    return written;
}

} // namespace GainTags
