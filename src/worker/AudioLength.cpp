// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioLength.h"

#include "FlacCheck.h"
#include "core/NativePath.h"
#include "core/Verdict.h"

#include <QCoreApplication>
#include <sox.h>
#include <vector>

namespace AudioLength
{

namespace
{

void prepare()
{
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;
    sox_init();
    // libsox would print its complaints about odd files on our standard error.
    sox_get_globals()->verbosity = 0;
    sox_format_init();
}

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

QString tr(const char *text)
{
    return QCoreApplication::translate("AudioLength", text);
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

Header read(const QByteArray &path, const QString &type, qint64 fileSize)
{
    prepare();
    const QByteArray typeWord = bareType(type).toUtf8();
    sox_format_t *format = sox_open_read(path.constData(), nullptr, nullptr,
                                         typeWord.isEmpty() ? nullptr : typeWord.constData());
    if (!format)
        return {};
    const sox_signalinfo_t signal = format->signal;
    const sox_encodinginfo_t encoding = format->encoding;
    const sox_uint64_t dataStart = format->data_start;
    sox_close(format);
    Header header;
    header.compressed = !fixedSize(encoding.encoding);
    header.channels = int(signal.channels);
    header.rate = signal.rate;
    if (signal.length == 0 || signal.length == SOX_UNKNOWN_LEN || signal.rate <= 0 ||
        signal.channels == 0)
        return header;
    header.frames = qint64(signal.length / signal.channels);
    header.seconds = double(signal.length) / signal.channels / signal.rate;
    if (!header.compressed && encoding.bits_per_sample > 0) {
        const double stated =
            double(dataStart) + double(signal.length) * double(encoding.bits_per_sample) / 8.0;
        if (double(fileSize) + 0.5 < stated)
            header.damage =
                tr("it holds %1 bytes, its header states %2").arg(fileSize).arg(qint64(stated));
    }
    return header;
}

QString decodeProblem(const QByteArray &path, const QString &type,
                      std::optional<double> headerSeconds)
{
    const QString bare = bareType(type);
    if (bare == QLatin1String("flac"))
        return FlacCheck::problem(path);
    prepare();
    const QByteArray typeWord = bare.toUtf8();
    sox_format_t *format = sox_open_read(path.constData(), nullptr, nullptr,
                                         typeWord.isEmpty() ? nullptr : typeWord.constData());
    if (!format)
        return tr("it cannot be opened to be decoded");
    std::vector<sox_sample_t> buffer(64 * 1024);
    sox_uint64_t samples = 0;
    for (;;) {
        const size_t got = sox_read(format, buffer.data(), buffer.size());
        if (got == 0)
            break;
        samples += got;
    }
    const unsigned channels = format->signal.channels;
    const double rate = format->signal.rate;
    const int error = format->sox_errno;
    sox_close(format);
    if (error != 0 && error != SOX_EOF)
        return tr("decoding it failed");
    if (headerSeconds && channels > 0 && rate > 0) {
        const double decoded = double(samples) / channels / rate;
        if (decoded < *headerSeconds - Verdict::toleranceSeconds)
            return tr("it decodes to %1 s, its header states %2 s")
                .arg(decoded, 0, 'f', 2)
                .arg(*headerSeconds, 0, 'f', 2);
    }
    return {};
}

} // namespace AudioLength
