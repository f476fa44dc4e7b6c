// SPDX-License-Identifier: GPL-3.0-or-later
#include "CueSheets.h"

#include "AudioLength.h"
#include "CachedFileStream.h"
#include "TagFile.h"
#include "core/NativePath.h"
#include "core/Pipeline.h"

#include <FLAC/metadata.h>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cstdio>
#include <fcntl.h>
#include <flacfile.h>
#include <libcue.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <xiphcomment.h>

namespace CueSheets
{

namespace
{

// A sheet is a few kilobytes; anything this large is not one.
constexpr qint64 largestSheet = 1024 * 1024;

QString tr(const char *text)
{
    return QCoreApplication::translate("CueSheets", text);
}

// The bytes of a regular file of at most largestSheet bytes; nothing where there is none.
std::optional<QByteArray> fileText(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    std::optional<QByteArray> text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= largestSheet) {
        QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t read = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (read <= 0)
                break;
            got += read;
        }
        bytes.truncate(got);
        text = bytes;
    }
    ::close(fd);
    return text;
}

// The sheet beside the file: "album.cue", else "album.flac.cue".
std::optional<QByteArray> sheetBeside(const QByteArray &path)
{
    const QString name = NativePath::decode(path);
    const qsizetype dot = NativePath::extensionDot(name);
    if (dot > 0)
        if (std::optional<QByteArray> text =
                fileText(NativePath::encode(name.left(dot) + QStringLiteral(".cue"))))
            return text;
    return fileText(path + ".cue");
}

// A sheet inside a FLAC as text: its CUESHEET comment.
std::optional<QByteArray> embeddedText(const QByteArray &held)
{
    CachedFileStream stream(held, true);
    const std::unique_ptr<TagLib::File> file = TagFile::open(stream, QStringLiteral("flac"), false);
    auto *flac = dynamic_cast<TagLib::FLAC::File *>(file.get());
    if (!flac || !flac->isValid() || !flac->xiphComment())
        return std::nullopt;
    const TagLib::Ogg::FieldListMap fields = flac->xiphComment()->fieldListMap();
    const auto found = fields.find("CUESHEET");
    if (found == fields.end() || found->second.isEmpty())
        return std::nullopt;
    return QByteArray(found->second.front().toCString(true));
}

// UTF-8 as it is (without a byte order mark), anything else read as Latin-1.
QByteArray asUtf8(QByteArray text)
{
    if (text.startsWith("\xef\xbb\xbf"))
        text.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(text);
    return utf8.hasError() ? QString::fromLatin1(text).toUtf8() : text;
}

// libcue's parse, with what it says of a sheet it cannot read (on standard error) kept: its
// first line is the reason.
Cd *parsed(const QByteArray &text, QString &said)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE *caught = std::tmpfile();
    if (saved >= 0 && caught)
        dup2(fileno(caught), STDERR_FILENO);
    Cd *cd = cue_parse_string(text.constData());
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    if (caught) {
        std::rewind(caught);
        // Its "syntax error" says more than the lines of bad characters before it; the line
        // number in front of it is the parser's count, not the sheet's line.
        char line[256] = {};
        static const QRegularExpression numbered(QStringLiteral("^\\d+: *"));
        while (std::fgets(line, sizeof line, caught)) {
            const QString message = QString::fromUtf8(line).trimmed();
            if (said.isEmpty())
                said = message;
            if (numbered.match(message).hasMatch()) {
                said = QString(message).remove(numbered);
                break;
            }
        }
        std::fclose(caught);
    }
    return cd;
}

QString textOf(const char *text)
{
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// CD frames (1/75 s) in samples of the album's rate, to the nearest.
qint64 samplesOf(long frames, double rate)
{
    return qint64((double(frames) * rate + 37.5) / 75.0);
}

AlbumSheet failed(const QString &why)
{
    return {why, {}};
}

// The tracks that start at starts (samples, in order), the first at the album's start, the last
// running to its end; false when they are not in order or start past the end.
bool cut(AlbumSheet &sheet, const QList<qint64> &starts, qint64 frames, double rate)
{
    for (qsizetype i = 0; i < starts.size(); ++i) {
        CueTrack &track = sheet.tracks[i];
        track.number = qint32(i + 1);
        track.total = qint32(starts.size());
        track.start = i == 0 ? 0 : starts.at(i);
        track.end = i + 1 < starts.size() ? starts.at(i + 1) : -1;
        track.albumLength = frames;
        if ((i > 0 && starts.at(i) <= starts.at(i - 1)) || starts.at(i) >= frames) {
            sheet = failed(tr("the CUE sheet's track %1 starts at %2 s, out of order or past the "
                              "end (%3 s)")
                               .arg(i + 1)
                               .arg(double(starts.at(i)) / rate, 0, 'f', 2)
                               .arg(double(frames) / rate, 0, 'f', 2));
            return false;
        }
        track.seconds = double((track.end < 0 ? frames : track.end) - track.start) / rate;
    }
    return true;
}

AlbumSheet fromText(const QByteArray &bytes, qint64 frames, double rate)
{
    QString said;
    const QByteArray text = asUtf8(bytes);
    std::unique_ptr<Cd, void (*)(Cd *)> cd(parsed(text, said), cd_delete);
    if (!cd)
        return failed(said.isEmpty() ? tr("the CUE sheet cannot be read")
                                     : tr("the CUE sheet cannot be read: %1").arg(said));
    const int count = cd_get_ntrack(cd.get());
    if (count <= 0)
        return failed(tr("the CUE sheet holds no track"));
    AlbumSheet sheet;
    sheet.tracks.resize(count);
    QList<qint64> starts;
    QString file;
    Cdtext *albumText = cd_get_cdtext(cd.get());
    for (int i = 1; i <= count; ++i) {
        const Track *track = cd_get_track(cd.get(), i);
        if (!track)
            return failed(tr("the CUE sheet's track %1 cannot be read").arg(i));
        const QString named = textOf(track_get_filename(track));
        if (i == 1)
            file = named;
        else if (named != file)
            return failed(tr("the CUE sheet names more than one audio file"));
        if (track_get_mode(track) != MODE_AUDIO)
            return failed(tr("the CUE sheet's track %1 is not audio").arg(i));
        const long index = track_get_index(track, 1);
        if (index < 0)
            return failed(tr("the CUE sheet's track %1 has no INDEX 01").arg(i));
        starts << samplesOf(index, rate);
        CueTrack &kept = sheet.tracks[i - 1];
        const Cdtext *own = track_get_cdtext(track);
        kept.title = textOf(cdtext_get(PTI_TITLE, own));
        kept.performer = textOf(cdtext_get(PTI_PERFORMER, own));
        kept.album = textOf(cdtext_get(PTI_TITLE, albumText));
        kept.albumPerformer = textOf(cdtext_get(PTI_PERFORMER, albumText));
        kept.genre = textOf(cdtext_get(PTI_GENRE, albumText));
        kept.date = textOf(rem_get(REM_DATE, cd_get_rem(cd.get())));
    }
    cut(sheet, starts, frames, rate);
    return sheet;
}

// Whether a FLAC's metadata holds a CUESHEET block or a CUESHEET comment: its block headers and
// its comments only, without the audio, so that the many FLACs without one cost little.
bool mentionsSheet(const QByteArray &held)
{
    const int fd = ::open(held.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    char header[4];
    off_t at = 4;
    if (::pread(fd, header, 4, 0) == 4 && QByteArrayView(header, 4) == "fLaC") {
        for (bool last = false; !last && !found;) {
            if (::pread(fd, header, 4, at) != 4)
                break;
            last = (quint8(header[0]) & 0x80) != 0;
            const int kind = quint8(header[0]) & 0x7f;
            const qint64 length = (qint64(quint8(header[1])) << 16) |
                                  (qint64(quint8(header[2])) << 8) | quint8(header[3]);
            at += 4;
            if (kind == 5) {
                found = true;
            } else if (kind == 4) {
                QByteArray comments(qsizetype(length), Qt::Uninitialized);
                found = ::pread(fd, comments.data(), size_t(length), at) == length &&
                        comments.toUpper().contains("CUESHEET=");
            }
            at += off_t(length);
        }
    }
    ::close(fd);
    return found;
}

// The CUESHEET block of a FLAC: offsets in samples, no titles.
std::optional<AlbumSheet> fromBlock(const QByteArray &held, qint64 frames, double rate)
{
    FLAC__StreamMetadata *block = nullptr;
    if (!FLAC__metadata_get_cuesheet(held.constData(), &block) || !block)
        return std::nullopt;
    const std::unique_ptr<FLAC__StreamMetadata, void (*)(FLAC__StreamMetadata *)> owned(
        block, FLAC__metadata_object_delete);
    const FLAC__StreamMetadata_CueSheet &sheetBlock = block->data.cue_sheet;
    QList<qint64> starts;
    // The last track is the lead-out, where the audio ends.
    for (unsigned i = 0; i + 1 < sheetBlock.num_tracks; ++i) {
        const FLAC__StreamMetadata_CueSheet_Track &track = sheetBlock.tracks[i];
        if (track.type != 0)
            return failed(tr("the CUE sheet's track %1 is not audio").arg(i + 1));
        std::optional<qint64> start;
        for (unsigned k = 0; k < track.num_indices; ++k)
            if (track.indices[k].number == 1)
                start = qint64(track.offset + track.indices[k].offset);
        if (!start)
            return failed(tr("the CUE sheet's track %1 has no INDEX 01").arg(i + 1));
        starts << *start;
    }
    if (starts.isEmpty())
        return std::nullopt;
    AlbumSheet sheet;
    sheet.tracks.resize(starts.size());
    cut(sheet, starts, frames, rate);
    return sheet;
}

} // namespace

AlbumSheet read(const QByteArray &path, const QByteArray &held, const QString &type)
{
    const std::optional<QByteArray> beside = sheetBeside(path);
    // Most files have none: nothing more is read of them.
    const bool inside = !beside && type == QLatin1String("flac") && mentionsSheet(held);
    if (!beside && !inside)
        return {};
    double rate = 0;
    qint64 frames = 0;
    if (Pipeline::decodedExtensions().contains(type)) {
        if (const std::optional<TagFile::Samples> counted = TagFile::samples(held, type)) {
            rate = counted->rate;
            frames = counted->frames;
        }
    } else {
        const AudioLength::Header header = AudioLength::read(held, type, 0);
        rate = header.rate;
        frames = header.frames;
    }
    if (rate <= 0 || frames <= 0)
        return failed(tr("its length cannot be read, so its CUE sheet cannot cut it"));
    if (beside)
        return fromText(*beside, frames, rate);
    if (const std::optional<QByteArray> text = embeddedText(held))
        return fromText(*text, frames, rate);
    return fromBlock(held, frames, rate).value_or(AlbumSheet());
}

} // namespace CueSheets
