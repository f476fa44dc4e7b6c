#include "AudioLength.h"

#include "NativePath.h"

#include <mutex>
#include <sox.h>

namespace AudioLength
{

namespace
{

void prepare()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        sox_init();
        // libsox would print its complaints about odd files on our standard error.
        sox_get_globals()->verbosity = 0;
        sox_format_init();
    });
}

} // namespace

std::optional<double> seconds(const QString &path, const QString &type)
{
    prepare();
    // libsox is not made for threads: one file at a time, whichever thread asks.
    static std::mutex oneAtATime;
    const std::lock_guard lock(oneAtATime);
    const QByteArray typeWord = (type.startsWith(QLatin1Char('.')) ? type.mid(1) : type).toUtf8();
    sox_format_t *format = sox_open_read(NativePath::encode(path).constData(), nullptr, nullptr,
                                         typeWord.isEmpty() ? nullptr : typeWord.constData());
    if (!format)
        return std::nullopt;
    const sox_signalinfo_t signal = format->signal;
    sox_close(format);
    if (signal.length == 0 || signal.length == SOX_UNKNOWN_LEN || signal.rate <= 0 ||
        signal.channels == 0)
        return std::nullopt;
    return double(signal.length) / signal.channels / signal.rate;
}

} // namespace AudioLength
