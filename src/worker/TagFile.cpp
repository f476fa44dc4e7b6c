#include "TagFile.h"

#include "CachedFileStream.h"

#include <aifffile.h>
#include <audioproperties.h>
#include <flacfile.h>
#include <id3v2framefactory.h>
#include <mpegfile.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <wavpackfile.h>

namespace TagFile
{

std::unique_ptr<TagLib::File> open(CachedFileStream &stream, const QString &type,
                                   bool readProperties)
{
    auto *const frames = TagLib::ID3v2::FrameFactory::instance();
    const auto style = TagLib::AudioProperties::Fast;
    if (type == QLatin1String("mp3"))
        return std::make_unique<TagLib::MPEG::File>(&stream, frames, readProperties, style);
    if (type == QLatin1String("flac"))
        return std::make_unique<TagLib::FLAC::File>(&stream, frames, readProperties, style);
    if (type == QLatin1String("ogg") || type == QLatin1String("vorbis") ||
        type == QLatin1String("oga"))
        return std::make_unique<TagLib::Ogg::Vorbis::File>(&stream, readProperties, style);
    if (type == QLatin1String("wav"))
        return std::make_unique<TagLib::RIFF::WAV::File>(&stream, readProperties, style);
    if (type == QLatin1String("aiff") || type == QLatin1String("aif") ||
        type == QLatin1String("aifc") || type == QLatin1String("aiffc"))
        return std::make_unique<TagLib::RIFF::AIFF::File>(&stream, readProperties, style);
    if (type == QLatin1String("wv"))
        return std::make_unique<TagLib::WavPack::File>(&stream, readProperties, style);
    return nullptr;
}

std::optional<double> seconds(const QByteArray &path, const QString &type)
{
    CachedFileStream stream(path, true);
    const std::unique_ptr<TagLib::File> file = open(stream, type, true);
    if (!file || !file->isValid() || !file->audioProperties())
        return std::nullopt;
    const int milliseconds = file->audioProperties()->lengthInMilliseconds();
    if (milliseconds <= 0)
        return std::nullopt;
    return milliseconds / 1000.0;
}

} // namespace TagFile
