// SPDX-License-Identifier: GPL-3.0-or-later
#include "TagCopy.h"

#include "AudioLength.h"
#include "CachedFileStream.h"
#include "DeviceCover.h"
#include "TagFile.h"
#include "TagRules.h"
#include "core/Loudness.h"
#include "core/NativePath.h"

#include <QCoreApplication>
#include <QStringList>
#include <aifffile.h>
#include <algorithm>
#include <attachedpictureframe.h>
#include <cstring>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2framefactory.h>
#include <id3v2tag.h>
#include <memory>
#include <mp4file.h>
#include <mpegfile.h>
#include <opusfile.h>
#include <taglib.h>
#include <tpropertymap.h>
#include <vector>
#include <vorbisfile.h>
#include <wavfile.h>
#include <wavpackfile.h>
#include <xiphcomment.h>

namespace
{

// Copies text properties and embedded pictures from a source file to a converted one, through
// TagLib objects opened on two streams. Pictures from the supported containers become FLAC picture
// blocks in one list, so the reading and writing halves meet only in that list and neither needs
// to know the other's container. copy() drives it all: it reads the source, applies the caller's
// replacements, and opens the target only if something is left to carry. It then sets the
// properties, fits the pictures when asked, writes them into the tag and saves last. The edits
// stay in memory until save(), so everything must be in place before that call.
const TagLib::String lengthKey("LENGTH");

// A picture apart from the container it came from; FLAC's picture block holds everything any of
// the containers keeps about one.
using Pictures = std::vector<std::unique_ptr<TagLib::FLAC::Picture>>;

// Copies field by field because TagLib's Picture cannot be copied as an object. The copy is owned
// apart from the source's tag, so writePictures can hand it to the target, which deletes it, while
// the source still deletes its own.
std::unique_ptr<TagLib::FLAC::Picture> copyOf(const TagLib::FLAC::Picture &picture)
{
    auto copied = std::make_unique<TagLib::FLAC::Picture>();
    copied->setType(picture.type());
    copied->setMimeType(picture.mimeType());
    copied->setDescription(picture.description());
    copied->setWidth(picture.width());
    copied->setHeight(picture.height());
    copied->setColorDepth(picture.colorDepth());
    copied->setNumColors(picture.numColors());
    copied->setData(picture.data());
    return copied;
}

// Appends to pictures rather than replacing its content; a null tag leaves the list as it was.
void readId3Pictures(TagLib::ID3v2::Tag *tag, Pictures &pictures)
{
    if (!tag)
        return;
    for (TagLib::ID3v2::Frame *frame : tag->frameList("APIC")) {
        // A frame under the APIC id may be held by TagLib as another frame class; the cast gives
        // null for it and it is skipped.
        const auto *apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (!apic)
            continue;
        // An APIC frame states no width, height or colour depth, so those fields keep the new
        // block's defaults.
        auto picture = std::make_unique<TagLib::FLAC::Picture>();
        // The two lists of picture kinds are the same list.
        picture->setType(TagLib::FLAC::Picture::Type(apic->type()));
        picture->setMimeType(apic->mimeType());
        picture->setDescription(apic->description());
        picture->setData(apic->picture());
        pictures.push_back(std::move(picture));
    }
}

void readXiphPictures(TagLib::Ogg::XiphComment *comment, Pictures &pictures)
{
    if (comment)
        for (const TagLib::FLAC::Picture *picture : comment->pictureList())
            pictures.push_back(copyOf(*picture));
}

// MP4 keeps a cover's data and its format, nothing else: it is the front cover.
void readMp4Pictures(TagLib::MP4::Tag *tag, Pictures &pictures)
{
    if (!tag || !tag->contains("covr"))
        return;
    for (const TagLib::MP4::CoverArt &cover : tag->item("covr").toCoverArtList()) {
        auto picture = std::make_unique<TagLib::FLAC::Picture>();
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        switch (cover.format()) {
        case TagLib::MP4::CoverArt::PNG:
            picture->setMimeType("image/png");
            break;
        case TagLib::MP4::CoverArt::GIF:
            picture->setMimeType("image/gif");
            break;
        case TagLib::MP4::CoverArt::BMP:
            picture->setMimeType("image/bmp");
            break;
        default:
            picture->setMimeType("image/jpeg");
            break;
        }
        picture->setData(cover.data());
        pictures.push_back(std::move(picture));
    }
}

// The reverse of readMp4Pictures: the MIME type picks the format, and whatever is not PNG, GIF or
// BMP is stored as JPEG, so "image/jpeg" and "image/jpg" end up alike. Picture type and
// description are dropped, having no place in the item.
void writeMp4Pictures(TagLib::MP4::Tag *tag, const Pictures &pictures)
{
    TagLib::MP4::CoverArtList covers;
    for (const auto &picture : pictures) {
        const TagLib::String mime = picture->mimeType();
        const auto format = mime == "image/png"   ? TagLib::MP4::CoverArt::PNG
                            : mime == "image/gif" ? TagLib::MP4::CoverArt::GIF
                            : mime == "image/bmp" ? TagLib::MP4::CoverArt::BMP
                                                  : TagLib::MP4::CoverArt::JPEG;
        covers.append(TagLib::MP4::CoverArt(format, picture->data()));
    }
    // An empty list removes the item, so a cover already in the output does not outlive a copy
    // that brings none.
    if (covers.isEmpty())
        tag->removeItem("covr");
    else
        tag->setItem("covr", TagLib::MP4::Item(covers));
}

// Asks the opened object for its class instead of taking a type word, so it follows whatever
// TagFile::open made. The last branch serves the Ogg files, whose tag is a Vorbis comment; for a
// tag of another kind, such as WavPack's, the cast gives null and the list stays empty.
Pictures readPictures(TagLib::File *file)
{
    Pictures pictures;
    if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        readMp4Pictures(mp4->tag(), pictures);
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        for (const TagLib::FLAC::Picture *picture : flac->pictureList())
            pictures.push_back(copyOf(*picture));
    } else if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        readId3Pictures(mpeg->ID3v2Tag(), pictures);
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file)) {
        readId3Pictures(aiff->tag(), pictures);
    } else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file)) {
        readId3Pictures(wav->ID3v2Tag(), pictures);
    } else {
        readXiphPictures(dynamic_cast<TagLib::Ogg::XiphComment *>(file->tag()), pictures);
    }
    return pictures;
}

void writeId3Pictures(TagLib::ID3v2::Tag *tag, const Pictures &pictures)
{
    // Old picture frames go first, since addFrame only appends and would leave them beside the new
    // ones. The tag must not be null here, unlike in readId3Pictures.
    tag->removeFrames("APIC");
    for (const auto &picture : pictures) {
        auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setTextEncoding(TagLib::String::UTF8);
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::Type(picture->type()));
        frame->setMimeType(picture->mimeType());
        frame->setDescription(picture->description());
        frame->setPicture(picture->data());
        // The tag takes ownership of the frame and deletes it, which is why the frame is made with
        // plain new.
        tag->addFrame(frame);
    }
}

// A FLAC metadata block states its length in 24 bits.
constexpr unsigned int largestFlacPicture = (1U << 24) - 1 - 1024;

// Replaces the target's pictures for the containers handled below, changing only TagLib's objects;
// save() puts them on disk. An empty list therefore clears the pictures of those containers.
void writePictures(TagLib::File *file, const Pictures &pictures, QStringList &warnings)
{
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        flac->removePictures();
        // A picture sox copied from an Ogg input as a comment would be a second copy.
        if (TagLib::Ogg::XiphComment *comment = flac->xiphComment())
            comment->removeAllPictures();
        for (const auto &picture : pictures) {
            // The limit works out at 16777215 - 1024 = 16776191 bytes. Only the image data is
            // measured, while the MIME type, description and dimensions share the same block,
            // hence the margin. A picture over it is skipped with a warning and the others still
            // go in.
            if (picture->data().size() > largestFlacPicture) {
                warnings << QCoreApplication::translate(
                                "TagCopy", "a picture of %1 MB left out: FLAC holds at most 16 MB")
                                .arg(picture->data().size() / (1024 * 1024));
                continue;
            }
            // The file owns the block from here on, so release() gives up our hold; keeping it
            // would delete the picture twice.
            flac->addPicture(copyOf(*picture).release());
        }
    } else if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        // Passing true creates an ID3v2 tag where the MP3 has none, so the pointer can be used at
        // once.
        writeId3Pictures(mpeg->ID3v2Tag(true), pictures);
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file)) {
        writeId3Pictures(aiff->tag(), pictures);
    } else if (auto *vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file)) {
        vorbis->tag()->removeAllPictures();
        for (const auto &picture : pictures)
            vorbis->tag()->addPicture(copyOf(*picture).release());
    } else if (auto *opus = dynamic_cast<TagLib::Ogg::Opus::File *>(file)) {
        opus->tag()->removeAllPictures();
        for (const auto &picture : pictures)
            opus->tag()->addPicture(copyOf(*picture).release());
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        writeMp4Pictures(mp4->tag(), pictures);
    }
    // WAV and WavPack players do not look for pictures; none are written there.
}

// Each picture as players and car stereos show it; one Qt cannot read is left out.
void fitForDevices(Pictures &pictures, QStringList &warnings)
{
    // Returning true erases the entry. The unique_ptr is const but the picture behind it is not,
    // so DeviceCover::fit works on the very picture that is written later.
    std::erase_if(pictures, [&warnings](const auto &picture) {
        if (DeviceCover::fit(*picture))
            return false;
        warnings << QCoreApplication::translate(
            "TagCopy", "a picture left out: it is not readable as an image");
        return true;
    });
}

// id3v23: an MP3's tag is ID3v2.3, which TagLib writes in UTF-16 where v2.4 has UTF-8.
bool save(TagLib::File *file, bool id3v23)
{
    // Other tags stripped, ID3v2.4. TagLib 1.12 named these choices, which 1.11 took as a bool
    // and a number, and TagLib 2 takes by name only.
#if TAGLIB_MAJOR_VERSION >= 2 || TAGLIB_MINOR_VERSION >= 12
    const auto stripOthers = TagLib::File::StripOthers;
    const auto version4 = TagLib::ID3v2::v4;
    const auto mpegVersion = id3v23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
#else
    const bool stripOthers = true;
    const int version4 = 4;
    const int mpegVersion = id3v23 ? 3 : 4;
#endif
    // Only ID3v2 is written to an MP3 and its other tags, ID3v1 and APE, are stripped, so no stale
    // second set remains. This is the one branch where id3v23 has an effect: WAV and AIFF get v2.4
    // either way.
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        return mpeg->save(TagLib::MPEG::File::ID3v2, stripOthers, mpegVersion);
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return wav->save(TagLib::RIFF::WAV::File::AllTags, stripOthers, version4);
#if TAGLIB_MAJOR_VERSION >= 2 || TAGLIB_MINOR_VERSION >= 12
    if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file))
        return aiff->save(version4);
#endif
    // An AIFF file of TagLib 1.11 writes ID3v2.4 by itself.
    return file->save();
}

} // namespace

namespace TagCopy
{

// Each word in the list must also be known to TagFile::open, or copy() would report that the
// output could not be opened. The reverse does not hold: "wma" or "ape" can be read as an input
// but is no output here.
bool holdsTags(const QString &outputType)
{
    static const QStringList types{
        QStringLiteral("mp3"),  QStringLiteral("mp2"),   QStringLiteral("mp1"),
        QStringLiteral("flac"), QStringLiteral("ogg"),   QStringLiteral("vorbis"),
        QStringLiteral("wav"),  QStringLiteral("aiff"),  QStringLiteral("aif"),
        QStringLiteral("aifc"), QStringLiteral("aiffc"), QStringLiteral("wv"),
        QStringLiteral("m4a"),  QStringLiteral("opus")};
    return types.contains(AudioLength::bareType(outputType));
}

// An empty Copied means there was nothing to do and the output was not opened; a filled problem
// with wrote false means a file could not be read or opened. Past the target check wrote is true,
// whatever the save brings.
Copied copy(const QByteArray &input, const QString &inputType, const QByteArray &output,
            const QString &outputType, bool forDevices,
            const QList<std::pair<QString, QString>> &replaced)
{
    const QString type = AudioLength::bareType(outputType);
    if (!holdsTags(type))
        return {};
    // Text frames that TagLib makes are UTF-8, not Latin-1 that cannot hold every title.
    static const bool utf8 = [] {
        // The factory is one object for the whole process, and TagFile::open passes the same one
        // to its readers, so a static initialiser sets it once, before the first file is opened.
        TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(TagLib::String::UTF8);
        return true;
    }();
    Q_UNUSED(utf8)

    CachedFileStream sourceFile(input, true);
    // The TagLib file keeps a pointer to the stream, so the stream is declared first and thereby
    // destroyed last. Keep that order here and for the target.
    const std::unique_ptr<TagLib::File> source =
        TagFile::open(sourceFile, AudioLength::bareType(inputType), false);
    // A type that holds no tags has none to copy.
    if (!source)
        return {};
    if (!source->isValid())
        return {
            false, QCoreApplication::translate("TagCopy", "its tags could not be read"), {}, {}};
    TagLib::PropertyMap properties = source->properties();
    // The old value is erased first because PropertyMap::insert appends to a key that exists. With
    // TITLE "Album" in the input, the pair TITLE, "Song" leaves just "Song", and the pair TITLE,
    // "" leaves no title. If a key comes twice, the last pair wins.
    for (const auto &[key, value] : replaced) {
        const TagLib::String name(key.toUtf8().constData(), TagLib::String::UTF8);
        properties.erase(name);
        if (!value.isEmpty())
            properties.insert(name, TagLib::StringList(TagLib::String(value.toUtf8().constData(),
                                                                      TagLib::String::UTF8)));
    }
    Pictures pictures = readPictures(source.get());
    // Tested after the replacements, so a value given by the caller is enough to go on even when
    // the input has no tags of its own.
    if (properties.isEmpty() && pictures.empty())
        return {};

    CachedFileStream targetFile(output, false);
    const std::unique_ptr<TagLib::File> target = TagFile::open(targetFile, type, false);
    if (!target || !target->isValid() || targetFile.readOnly())
        return {
            false,
            QCoreApplication::translate("TagCopy", "the output could not be opened for its tags"),
            {},
            {}};
    Copied copied;
    copied.wrote = true;
    // Looks at the properties after the replacements, so a gain the caller dropped with an empty
    // value does not count as carried.
    copied.carriedGains = std::any_of(
        Loudness::gainKeys().cbegin(), Loudness::gainKeys().cend(), [&](const QString &key) {
            return properties.contains(
                TagLib::String(key.toUtf8().constData(), TagLib::String::UTF8));
        });
    // The length sox noted in the output (ID3's TLEN) is the output's own, and what libsox reads
    // an MP3's length from; a length the input carried is no business of the output's.
    TagLib::PropertyMap merged = properties;
    // If the input says 200000 and sox noted 180000, the output keeps 180000; if sox noted none,
    // the key is left out altogether. The target's value has to be read before setProperties,
    // which removes what the new map lacks.
    merged.erase(lengthKey);
    if (const TagLib::PropertyMap written = target->properties(); written.contains(lengthKey))
        merged.insert(lengthKey, written[lengthKey]);
    target->setProperties(TagRules::forOutput(merged, type, forDevices));
    // Fitting comes before writePictures, so FLAC's size limit is applied to the picture as
    // fitted, not as it was in the input.
    if (forDevices)
        fitForDevices(pictures, copied.warnings);
    writePictures(target.get(), pictures, copied.warnings);
    // The result alone cannot tell a refused save from one that broke off midway, so the stream's
    // own write error is asked first and, if set, is reported instead of problem.
    const bool saved = save(target.get(), forDevices);
    // Anything written part-way has broken the output; a save that wrote nothing has not.
    if (const int error = targetFile.writeError(); error != 0)
        copied.writeError = QString::fromLocal8Bit(std::strerror(error));
    else if (!saved)
        copied.problem =
            QCoreApplication::translate("TagCopy", "the tags could not be written to the output");
    return copied;
}

} // namespace TagCopy
