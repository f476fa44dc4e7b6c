// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioLength.h"

#include "FlacCheck.h"
#include "LoudnessMeter.h"
#include "WorkerClock.h"
#include "core/NativePath.h"
#include "core/Verdict.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sox.h>
#include <vector>

namespace AudioLength
{

namespace
{

// libsox's globals (its message handler, the name of the handler at work) are shared by every
// call; each call holds this.
std::mutex &libsoxLock()
{
    static std::mutex lock;
    return lock;
}

// What libsox said last about a failure, under the lock.
QString &lastFailure()
{
    static QString text;
    return text;
}

// libsox calls this while one of its own calls runs, so the caller already holds the lock that
// guards lastFailure. Level 1 is libsox's failure level; warnings and chatter are dropped. Each
// failure replaces the one before it, and a text longer than 511 bytes is cut by vsnprintf.
void keepFailure(unsigned level, const char *, const char *format, va_list arguments)
{
    if (level != 1)
        return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    lastFailure() = QString::fromLocal8Bit(text);
}

// libsox loads its format modules (and the libraries they are built on) the first time it is
// asked for a type it does not hold itself: WAV, AIFF and the raw types need none of them.
void prepare()
{
    // A plain flag is enough because every caller holds the lock; a call without it could
    // initialise libsox twice.
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;
    sox_init();
    // libsox would print its complaints about odd files on our standard error; its failures are
    // kept for the reason of a refusal.
    sox_get_globals()->verbosity = 0;
    sox_get_globals()->output_message_handler = keepFailure;
}

// Encodings whose samples each take bits_per_sample bits, so that the size of the data follows
// from its length. headerOf calls everything else compressed; A-law and u-law therefore count as
// uncompressed although they lose precision.
bool fixedSize(sox_encoding_t encoding)
{
    switch (encoding) {
    case SOX_ENCODING_SIGN2:
    case SOX_ENCODING_UNSIGNED:
    case SOX_ENCODING_FLOAT:
    case SOX_ENCODING_ULAW:
    case SOX_ENCODING_ALAW:
        return true;
    default:
        return false;
    }
}

// Not the opposite of fixedSize: FLAC and WavPack are compressed but lossless, A-law and u-law
// have a fixed size but are lossy. For the encodings refused here headerOf leaves losslessBits at
// 0.
bool keepsEveryBit(sox_encoding_t encoding)
{
    switch (encoding) {
    case SOX_ENCODING_SIGN2:
    case SOX_ENCODING_UNSIGNED:
    case SOX_ENCODING_FLOAT:
    case SOX_ENCODING_FLAC:
    case SOX_ENCODING_WAVPACK:
    case SOX_ENCODING_WAVPACKF:
        return true;
    default:
        return false;
    }
}

QString tr(const char *text)
{
    return QCoreApplication::translate("AudioLength", text);
}

// The samples of an MP3's frame: libsox decodes all of an MP3 but its last frame, which its
// header read counts. The lower rates (MPEG-2 and 2.5) have frames half as long.
double mpegFrameSamples(double rate)
{
    // At 44100 Hz this gives 1152, at 22050 Hz 576.
    return rate >= 32000 ? 1152 : 576;
}

// What the header of an opened file states.
Header headerOf(const sox_format_t &format, qint64 fileSize)
{
    const sox_signalinfo_t &signal = format.signal;
    const sox_encodinginfo_t &encoding = format.encoding;
    Header header;
    header.compressed = !fixedSize(encoding.encoding);
    header.channels = int(signal.channels);
    header.rate = signal.rate;
    if (keepsEveryBit(encoding.encoding))
        header.losslessBits = int(encoding.bits_per_sample);
    // Without a usable length, rate or channel count only the fields set so far are returned.
    // seconds stays empty rather than 0, so that callers can tell an unknown length from an empty
    // file, and the size is not checked.
    if (signal.length == 0 || signal.length == SOX_UNKNOWN_LEN || signal.rate <= 0 ||
        signal.channels == 0)
        return header;
    // libsox counts the samples of all channels together: 882000 samples in stereo are 441000
    // frames, 10 s at 44100 Hz.
    header.frames = qint64(signal.length / signal.channels);
    double frames = double(signal.length) / signal.channels;
    // Only seconds loses the last frame; header.frames keeps the full count. The max keeps a file
    // of a single frame at 0 instead of below it.
    if (encoding.encoding == SOX_ENCODING_MP3)
        frames = std::max(0.0, frames - mpegFrameSamples(signal.rate));
    header.seconds = frames / signal.rate;
    // With the data starting at byte 44 and 1000 samples of 16 bits, 2044 bytes are stated, and a
    // file of 2000 is reported as cut short. A caller that passes a fileSize of 0 skips the check.
    if (!header.compressed && encoding.bits_per_sample > 0 && fileSize > 0) {
        const double stated = double(format.data_start) +
                              double(signal.length) * double(encoding.bits_per_sample) / 8.0;
        // The half byte absorbs a stated size that is not a whole number, as samples narrower than
        // a byte can give.
        if (double(fileSize) + 0.5 < stated)
            header.damage =
                tr("it holds %1 bytes, its header states %2").arg(fileSize).arg(qint64(stated));
    }
    return header;
}

// Needs the lock and prepare() first. An empty type becomes a null pointer, which leaves libsox to
// find the type itself. The caller owns what is returned and must give it to sox_close, under the
// lock as well.
sox_format_t *openRead(const QByteArray &path, const QString &type, bool ignoreLength)
{
    const QByteArray typeWord = bareType(type).toUtf8();
    sox_signalinfo_t signal{};
    signal.length = SOX_IGNORE_LENGTH;
    return sox_open_read(path.constData(), ignoreLength ? &signal : nullptr, nullptr,
                         typeWord.isEmpty() ? nullptr : typeWord.constData());
}

// The reason in libsox's words, without the path it names (the held file's, no one's own).
QString refusalText(const QString &message)
{
    // Everything up to the quote that closes the path goes: "can't open input file
    // `/proc/self/fd/7': no header" becomes "no header". A message of another form is returned as
    // it is.
    const QLatin1String marker("': ");
    const qsizetype at = message.indexOf(marker);
    return message.startsWith(QLatin1String("can't open input file")) && at >= 0
               ? message.mid(at + marker.size())
               : message;
}

// libsox reads FLAC through libFLAC, in a module whose loading loads all of its modules; the
// header's facts come from the same STREAMINFO without them. Nothing where it is no FLAC file:
// libsox then says why.
std::optional<Header> flacHeader(const QByteArray &path, FlacCheck::StreamInfo *stated = nullptr)
{
    // stated is written only when a header is returned.
    const std::optional<FlacCheck::StreamInfo> info = FlacCheck::streamInfo(path);
    if (!info)
        return std::nullopt;
    Header header;
    header.compressed = true;
    header.losslessBits = int(info->bits);
    header.channels = int(info->channels);
    header.rate = info->rate;
    // STREAMINFO counts samples per channel, so nothing is divided by the channels as headerOf
    // must: 88200 at 44100 Hz are 2 s. A total of 0 means that the length is unknown, and seconds
    // stays empty.
    if (info->totalSamples > 0 && info->rate > 0 && info->channels > 0) {
        header.frames = qint64(info->totalSamples);
        header.seconds = double(info->totalSamples) / info->rate;
    }
    if (stated)
        *stated = *info;
    return header;
}

// libsox takes a file for FLAC by its first four bytes, where it is not told the type.
bool startsAsFlac(const QByteArray &path)
{
    char magic[4] = {};
    // The "e" opens the file close-on-exec, so that a program started meanwhile does not inherit
    // the descriptor.
    FILE *file = std::fopen(path.constData(), "rbe");
    if (!file)
        return false;
    const bool flac = std::fread(magic, 1, sizeof magic, file) == sizeof magic &&
                      std::memcmp(magic, "fLaC", sizeof magic) == 0;
    std::fclose(file);
    return flac;
}

} // namespace

QString bareType(const QString &type)
{
    return (type.startsWith(QLatin1Char('.')) ? type.mid(1) : type).toLower();
}

QString typeOf(const QString &told, const QByteArray &path)
{
    if (!told.isEmpty())
        return bareType(told);
    const QString name = NativePath::decode(path);
    const qsizetype dot = NativePath::extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// FLAC is answered before the lock is taken, so it does not wait for a decode in the other thread.
// Where flacHeader finds nothing, libsox gets its try. A file that cannot be opened gives a
// default Header, with 0 channels and no seconds.
Header read(const QByteArray &path, const QString &type, qint64 fileSize)
{
    if (bareType(type) == QLatin1String("flac"))
        if (const std::optional<Header> header = flacHeader(path))
            return *header;
    const std::lock_guard lock(libsoxLock());
    prepare();
    sox_format_t *format = openRead(path, type, false);
    if (!format)
        return {};
    const Header header = headerOf(*format, fileSize);
    sox_close(format);
    return header;
}

Input open(const QByteArray &path, const QString &toldType, const QString &extensionType,
           qint64 fileSize)
{
    const QString told = bareType(toldType);
    FlacCheck::StreamInfo stated;
    // A told type outranks the content: a FLAC file told to be "wav" goes to libsox as WAV. The
    // first four bytes count only where nothing is told.
    if (told.isEmpty() ? startsAsFlac(path) : told == QLatin1String("flac"))
        if (const std::optional<Header> header = flacHeader(path, &stated)) {
            Input input;
            input.opened = true;
            input.type = QStringLiteral("flac");
            input.header = *header;
            input.samples.bits = int(stated.bits);
            input.statesNothing = stated.totalSamples == 0;
            // header.seconds is empty for a total of 0, but statedSeconds must say 0 there, to
            // mark a header that states no length.
            input.statedSeconds =
                input.statesNothing ? std::optional<double>(0.0) : header->seconds;
            return input;
        }
    const std::lock_guard lock(libsoxLock());
    prepare();
    // Cleared under the lock, so that a refusal cannot repeat what an earlier call left behind.
    lastFailure().clear();
    Input input;
    // The path names no type: the content tells it, or else the extension does.
    sox_format_t *format = openRead(path, toldType, false);
    if (!format && toldType.isEmpty() && !extensionType.isEmpty()) {
        // Asked before the second open, so that an extension without a reader gets a refusal that
        // names it. The first failure's text is about the content and would not say so.
        if (!sox_find_format(bareType(extensionType).toUtf8().constData(), sox_false)) {
            input.refusal = tr("SoX has no reader for .%1 files").arg(bareType(extensionType));
            return input;
        }
        format = openRead(path, extensionType, false);
    }
    if (!format) {
        input.refusal = refusalText(lastFailure());
        return input;
    }
    input.opened = true;
    input.type = QString::fromUtf8(format->filetype);
    input.header = headerOf(*format, fileSize);
    // Both refer into format, so all that is needed from them has to be taken before sox_close
    // frees it.
    const sox_encodinginfo_t &encoding = format->encoding;
    const sox_signalinfo_t &signal = format->signal;
    input.samples.floating = encoding.encoding == SOX_ENCODING_FLOAT;
    // Floats are described by their stored width, the others by their significant bits, which
    // libsox gives even for an encoding without a fixed number of bits per sample.
    input.samples.bits =
        input.samples.floating ? int(encoding.bits_per_sample) : int(signal.precision);
    if (encoding.encoding == SOX_ENCODING_GSM)
        input.encoding = QStringLiteral("gsm-full-rate");
    // A length of 0 is stated as 0 s, while SOX_UNKNOWN_LEN leaves statedSeconds empty: it is a
    // marker, and dividing it would give an absurd duration.
    input.statesNothing = signal.length == 0;
    if (input.statesNothing)
        input.statedSeconds = 0.0;
    else if (signal.length != SOX_UNKNOWN_LEN && signal.rate > 0 && signal.channels > 0)
        input.statedSeconds = double(signal.length) / signal.channels / signal.rate;
    // Where the format gives no start for its data, the offset libsox has reached after reading
    // the header stands in for it.
    const qint64 start =
        format->data_start > 0 ? qint64(format->data_start) : qint64(format->tell_off);
    // In 16-bit stereo a frame is 4 bytes: 1764044 bytes with the data starting at 44 hold 441000
    // frames, 10 s at 44100 Hz.
    const double frameBytes = double(encoding.bits_per_sample) / 8.0 * signal.channels;
    if (!input.header.compressed && frameBytes > 0 && signal.rate > 0 && fileSize >= start)
        input.sizeSeconds = double(fileSize - start) / frameBytes / signal.rate;
    sox_close(format);
    return input;
}

std::optional<double> measure(const QByteArray &path, const QString &type, int milliseconds)
{
    // The limit covers the open and the waits for the lock too. It is looked at between reads, so
    // one slow read can run past it.
    const qint64 deadline = WorkerClock::now() + milliseconds;
    sox_format_t *format = nullptr;
    {
        const std::lock_guard lock(libsoxLock());
        prepare();
        format = openRead(path, type, true);
    }
    if (!format)
        return std::nullopt;
    std::vector<sox_sample_t> buffer(64 * 1024);
    sox_uint64_t samples = 0;
    bool whole = true;
    for (;;) {
        // Leaves the loop rather than the function, so that the format is still closed below.
        if (WorkerClock::now() > deadline) {
            whole = false;
            break;
        }
        // Held for one read at a time, so that the other thread gets its turn during a long
        // decode. It is released on the break as well, which the lock taken after the loop needs:
        // a std::mutex must not be locked twice by one thread.
        const std::lock_guard lock(libsoxLock());
        const size_t got = sox_read(format, buffer.data(), buffer.size());
        if (got == 0)
            break;
        samples += got;
    }
    const std::lock_guard lock(libsoxLock());
    const unsigned channels = format->signal.channels;
    const double rate = format->signal.rate;
    sox_close(format);
    if (!whole || channels == 0 || rate <= 0)
        return std::nullopt;
    return double(samples) / channels / rate;
}

// FLAC goes to FlacCheck and needs neither the lock nor headerSeconds. For the rest, sox_read
// returns 0 both at the end and on an error, so the loop only counts and sox_errno decides
// afterwards.
QString decodeProblem(const QByteArray &path, const QString &type,
                      std::optional<double> headerSeconds)
{
    const QString bare = bareType(type);
    if (bare == QLatin1String("flac"))
        return FlacCheck::problem(path);
    sox_format_t *format = nullptr;
    {
        const std::lock_guard lock(libsoxLock());
        prepare();
        format = openRead(path, bare, false);
    }
    if (!format)
        return tr("it cannot be opened to be decoded");
    std::vector<sox_sample_t> buffer(64 * 1024);
    sox_uint64_t samples = 0;
    for (;;) {
        const std::lock_guard lock(libsoxLock());
        const size_t got = sox_read(format, buffer.data(), buffer.size());
        if (got == 0)
            break;
        samples += got;
    }
    const std::lock_guard lock(libsoxLock());
    const unsigned channels = format->signal.channels;
    const double rate = format->signal.rate;
    // Read before sox_close, which frees the format.
    const int error = format->sox_errno;
    sox_close(format);
    // SOX_EOF marks an ordinary end of the data, not a failure.
    if (error != 0 && error != SOX_EOF)
        return tr("decoding it failed");
    // Only a decode that is too short is reported; a longer one passes, and without headerSeconds
    // the length is not judged. Header::seconds suits an MP3 here, since it leaves out the frame
    // that the decode lacks too.
    if (headerSeconds && channels > 0 && rate > 0) {
        const double decoded = double(samples) / channels / rate;
        if (decoded < *headerSeconds - Verdict::toleranceSeconds)
            return tr("it decodes to %1 s, its header states %2 s")
                .arg(decoded, 0, 'f', 2)
                .arg(*headerSeconds, 0, 'f', 2);
    }
    return {};
}

WorkerProtocol::LoudnessRecord loudness(const QByteArray &path, const QString &type, bool truePeak)
{
    WorkerProtocol::LoudnessRecord record;
    sox_format_t *format = nullptr;
    {
        const std::lock_guard lock(libsoxLock());
        prepare();
        format = openRead(path, type, false);
    }
    if (!format) {
        record.problem =
            QCoreApplication::translate("AudioLength", "it cannot be opened to be measured");
        return record;
    }
    // At least 1, so that the buffer is not empty and the division below is not by zero. The meter
    // is told the count as the file gives it.
    const int channels = std::max(1, int(format->signal.channels));
    LoudnessMeter meter(int(format->signal.channels), int(format->signal.rate + 0.5), 0, truePeak);
    // A multiple of the channel count, so that a full read ends on a whole frame: 6 channels give
    // 98304 samples, 16384 frames. A fixed 65536 does not divide by 6, and the meter would lose
    // the remainder at every block.
    std::vector<sox_sample_t> buffer(std::size_t(channels) * 16 * 1024);
    std::vector<float> samples(buffer.size());
    for (;;) {
        size_t got = 0;
        {
            // Only the read needs the lock; converting and metering the block run without it.
            const std::lock_guard lock(libsoxLock());
            got = sox_read(format, buffer.data(), buffer.size());
        }
        if (got == 0)
            break;
        // libsox delivers signed 32-bit samples whatever the file holds; dividing by 2 to the 31st
        // brings them to -1..1, so 1073741824 becomes 0.5.
        for (size_t i = 0; i < got; ++i)
            samples[i] = float(double(buffer[i]) / 2147483648.0);
        meter.add(samples.data(), got / std::size_t(channels));
    }
    const std::lock_guard lock(libsoxLock());
    const int error = format->sox_errno;
    sox_close(format);
    // Replaces the whole record, so measured and problem have to be set after it.
    record = meter.result();
    record.measured = meter.valid() && (error == 0 || error == SOX_EOF);
    if (!record.measured)
        record.problem = QCoreApplication::translate("AudioLength", "decoding it failed");
    return record;
}

} // namespace AudioLength
