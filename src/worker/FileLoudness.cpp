// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileLoudness.h"

#include "AudioLength.h"
#include "LoudnessMeter.h"

#include <QCoreApplication>
#include <memory>
#include <mpg123.h>
#include <mutex>
#include <vector>

namespace
{

// Opens the file, takes the format of its first frame for the meter, then feeds it decoded floats
// until the decoder reports something other than more data. Only MPG123_DONE counts as having
// reached the end.
WorkerProtocol::LoudnessRecord mp3(const QByteArray &path, bool truePeak)
{
    static std::once_flag initialised;
    // Measurements may start on several threads at once; call_once lets one of them initialise the
    // library while the others wait.
    std::call_once(initialised, [] { mpg123_init(); });
    WorkerProtocol::LoudnessRecord record;
    int error = MPG123_OK;
    const std::unique_ptr<mpg123_handle, void (*)(mpg123_handle *)> decoder(
        mpg123_new(nullptr, &error), mpg123_delete);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // The order matters: the float flag is set before opening, and getformat then reads far enough
    // to find the rate and channels.
    if (!decoder ||
        mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0) !=
            MPG123_OK ||
        mpg123_open(decoder.get(), path.constData()) != MPG123_OK ||
        mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK ||
        channels <= 0 || encoding != MPG123_ENC_FLOAT_32) {
        record.problem =
            QCoreApplication::translate("FileLoudness", "it cannot be opened to be measured");
        return record;
    }
    // The format it starts with, and no other.
    mpg123_format_none(decoder.get());
    mpg123_format(decoder.get(), rate, channels, MPG123_ENC_FLOAT_32);
    LoudnessMeter meter(channels, int(rate), 0, truePeak);
    // Room for 16384 samples of each channel: 32768 floats, or 131072 bytes, in stereo.
    std::vector<float> samples(std::size_t(channels) * 16 * 1024);
    for (;;) {
        size_t done = 0;
        error = mpg123_read(decoder.get(), reinterpret_cast<unsigned char *>(samples.data()),
                            samples.size() * sizeof(float), &done);
        // done is in bytes and the meter takes samples per channel: 65536 bytes of stereo are
        // 65536 / 4 / 2 = 8192. They are added before the result is looked at, as a read that ends
        // the loop may still have delivered some.
        meter.add(samples.data(), done / sizeof(float) / std::size_t(channels));
        // This is also reported for the first format, so it is no error by itself. With another
        // rate or channel count the loop ends, because the meter was set up for the first, and the
        // file counts as not measured.
        if (error == MPG123_NEW_FORMAT) {
            long nowRate = 0;
            int nowChannels = 0;
            mpg123_getformat(decoder.get(), &nowRate, &nowChannels, &encoding);
            if (nowRate == rate && nowChannels == channels)
                continue;
        }
        if (error != MPG123_OK)
            break;
    }
    record = meter.result();
    record.measured = meter.valid() && error == MPG123_DONE;
    if (!record.measured)
        record.problem = QCoreApplication::translate("FileLoudness", "decoding it failed");
    return record;
}

} // namespace

namespace FileLoudness
{

WorkerProtocol::LoudnessRecord measure(const QByteArray &path, const QString &type, bool truePeak)
{
    if (AudioLength::bareType(type) == QLatin1String("mp3"))
        return mp3(path, truePeak);
    return AudioLength::loudness(path, type, truePeak);
}

} // namespace FileLoudness
