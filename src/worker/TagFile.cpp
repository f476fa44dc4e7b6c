// SPDX-License-Identifier: GPL-3.0-or-later
#include "TagFile.h"

#include "CachedFileStream.h"

#include <aifffile.h>
#include <algorithm>
#include <apefile.h>
#include <apeproperties.h>
#include <asffile.h>
#include <audioproperties.h>
#include <flacfile.h>
#include <id3v2framefactory.h>
#include <mp4file.h>
#include <mpcfile.h>
#include <mpegfile.h>
#include <oggflacfile.h>
#include <opusfile.h>
#include <tpropertymap.h>
#include <trueaudiofile.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <wavpackfile.h>

namespace TagFile
{

// Maps a bare type word to the matching TagLib reader and pulls single facts out of the opened
// file: length, channels, sample count, bit depth or tag values. The query functions put a
// read-only stream on the stack, call open() on it and give an empty answer when the result is
// null or invalid. They ask for audio properties only when they need them, as values() does not.
// The stream is borrowed, so it must outlive the returned file; declaring it first takes care of
// that. Type words are compared exactly, so ".mp3" or "MP3" gets null.
std::unique_ptr<TagLib::File> open(CachedFileStream &stream, const QString &type,
                                   bool readProperties)
{
    auto *const frames = TagLib::ID3v2::FrameFactory::instance();
    // Fast lets TagLib look at as little of the file as it can, at the price that some lengths are
    // estimates.
    const auto style = TagLib::AudioProperties::Fast;
    // MPEG audio of every layer is one kind of file, with the same tags.
    if (type == QLatin1String("mp3") || type == QLatin1String("mp2") ||
        type == QLatin1String("mp1"))
        return std::make_unique<TagLib::MPEG::File>(&stream, frames, readProperties, style);
    if (type == QLatin1String("flac"))
        return std::make_unique<TagLib::FLAC::File>(&stream, frames, readProperties, style);
    if (type == QLatin1String("ogg") || type == QLatin1String("vorbis"))
        return std::make_unique<TagLib::Ogg::Vorbis::File>(&stream, readProperties, style);
    // The readers are tried in turn until one finds its own stream valid. An Opus stream is thus
    // refused by the Vorbis and FLAC readers before the third takes it.
    if (type == QLatin1String("oga")) {
        // Ogg audio: Vorbis, or FLAC or Opus in Ogg; each reader knows its own stream.
        std::unique_ptr<TagLib::File> file =
            std::make_unique<TagLib::Ogg::Vorbis::File>(&stream, readProperties, style);
        if (!file->isValid())
            file = std::make_unique<TagLib::Ogg::FLAC::File>(&stream, readProperties, style);
        if (!file->isValid())
            file = std::make_unique<TagLib::Ogg::Opus::File>(&stream, readProperties, style);
        // If none of the three accepts the stream, this is the last, invalid file and not null, so
        // callers must test isValid() as well as the pointer.
        return file;
    }
    if (type == QLatin1String("wav"))
        return std::make_unique<TagLib::RIFF::WAV::File>(&stream, readProperties, style);
    if (type == QLatin1String("aiff") || type == QLatin1String("aif") ||
        type == QLatin1String("aifc") || type == QLatin1String("aiffc"))
        return std::make_unique<TagLib::RIFF::AIFF::File>(&stream, readProperties, style);
    if (type == QLatin1String("wv"))
        return std::make_unique<TagLib::WavPack::File>(&stream, readProperties, style);
    if (type == QLatin1String("m4a") || type == QLatin1String("mp4") ||
        type == QLatin1String("m4b"))
        return std::make_unique<TagLib::MP4::File>(&stream, readProperties, style);
    if (type == QLatin1String("opus"))
        return std::make_unique<TagLib::Ogg::Opus::File>(&stream, readProperties, style);
    if (type == QLatin1String("wma"))
        return std::make_unique<TagLib::ASF::File>(&stream, readProperties, style);
    if (type == QLatin1String("ape"))
        return std::make_unique<TagLib::APE::File>(&stream, readProperties, style);
    if (type == QLatin1String("mpc"))
        return std::make_unique<TagLib::MPC::File>(&stream, readProperties, style);
    if (type == QLatin1String("tta"))
        return std::make_unique<TagLib::TrueAudio::File>(&stream, frames, readProperties, style);
    return nullptr;
}

// A file that cannot be opened or read gives the defaults: no length and 0 channels.
Properties properties(const QByteArray &path, const QString &type)
{
    CachedFileStream stream(path, true);
    const std::unique_ptr<TagLib::File> file = open(stream, type, true);
    if (!file || !file->isValid() || !file->audioProperties())
        return {};
    Properties read;
    read.channels = std::max(0, file->audioProperties()->channels());
    // A length of 0 leaves seconds unset, so "not told" is never mistaken for an empty track; 1500
    // ms becomes 1.5.
    if (const int milliseconds = file->audioProperties()->lengthInMilliseconds(); milliseconds > 0)
        read.seconds = milliseconds / 1000.0;
    return read;
}

std::optional<double> seconds(const QByteArray &path, const QString &type)
{
    return properties(path, type).seconds;
}

// The result has one entry for each key, in the order of keys, even when the file cannot be read,
// so callers may index it by the key's position.
QStringList values(const QByteArray &path, const QString &type, const QStringList &keys)
{
    QStringList found(keys.size());
    CachedFileStream stream(path, true);
    const std::unique_ptr<TagLib::File> file = open(stream, type, false);
    if (!file || !file->isValid())
        return found;
    const TagLib::PropertyMap properties = file->properties();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto value =
            properties.find(TagLib::String(keys.at(i).toUtf8().constData(), TagLib::String::UTF8));
        // Both sides of the conversion are UTF-8: to8Bit(true) asks TagLib for it and
        // fromStdString expects it. Further values of the same property are ignored.
        if (value != properties.end() && !value->second.isEmpty())
            found[i] = QString::fromStdString(value->second.front().to8Bit(true));
    }
    return found;
}

// Reads the header anew on each call; where the length is wanted too, properties() gets both from
// one read.
int channels(const QByteArray &path, const QString &type)
{
    CachedFileStream stream(path, true);
    const std::unique_ptr<TagLib::File> file = open(stream, type, true);
    if (!file || !file->isValid() || !file->audioProperties())
        return 0;
    return std::max(0, file->audioProperties()->channels());
}

// The frame count is per channel, so a stereo file counts each left and right pair once.
std::optional<Samples> samples(const QByteArray &path, const QString &type)
{
    CachedFileStream stream(path, true);
    const std::unique_ptr<TagLib::File> file = open(stream, type, true);
    if (!file || !file->isValid() || !file->audioProperties())
        return std::nullopt;
    const TagLib::AudioProperties *properties = file->audioProperties();
    Samples counted;
    counted.rate = properties->sampleRate();
    // Without a rate neither the count nor the fallback below means anything, so this is settled
    // first.
    if (counted.rate <= 0)
        return std::nullopt;
    // These three property classes carry a count of their own; for other types frames stays 0 and
    // falls to the estimate.
    if (const auto *ape = dynamic_cast<const TagLib::APE::Properties *>(properties))
        counted.frames = ape->sampleFrames();
    else if (const auto *wavPack = dynamic_cast<const TagLib::WavPack::Properties *>(properties))
        counted.frames = wavPack->sampleFrames();
    else if (const auto *tta = dynamic_cast<const TagLib::TrueAudio::Properties *>(properties))
        counted.frames = tta->sampleFrames();
    // Also taken when the header's own count is 0. 2500 ms at 44100 Hz gives 2500 * 44100 / 1000 =
    // 110250 frames, good to about 44 frames, or one millisecond. The cast comes before the
    // product because an hour at that rate, 3600000 * 44100, does not fit in 32 bits.
    if (counted.frames <= 0)
        counted.frames = qint64(properties->lengthInMilliseconds()) * counted.rate / 1000;
    if (counted.frames <= 0)
        return std::nullopt;
    return counted;
}

// Answers for four property classes only; a FLAC or WavPack file, say, gives nothing. No separate
// check for missing audio properties is needed, since a dynamic_cast of null is null and bits then
// stays 0.
std::optional<int> bitsPerSample(const QByteArray &path, const QString &type)
{
    CachedFileStream stream(path, true);
    const std::unique_ptr<TagLib::File> file = open(stream, type, true);
    if (!file || !file->isValid())
        return std::nullopt;
    int bits = 0;
    if (const auto *mp4 = dynamic_cast<const TagLib::MP4::Properties *>(file->audioProperties()))
        bits = mp4->bitsPerSample();
    else if (const auto *ape =
                 dynamic_cast<const TagLib::APE::Properties *>(file->audioProperties()))
        bits = ape->bitsPerSample();
    else if (const auto *tta =
                 dynamic_cast<const TagLib::TrueAudio::Properties *>(file->audioProperties()))
        bits = tta->bitsPerSample();
    else if (const auto *asf =
                 dynamic_cast<const TagLib::ASF::Properties *>(file->audioProperties()))
        bits = asf->bitsPerSample();
    // A depth of 0 means the header did not tell, and becomes no value instead of a number.
    return bits > 0 ? std::optional<int>(bits) : std::nullopt;
}

} // namespace TagFile
