// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamProbe.h"

#include "BoundedRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace StreamProbe
{

// JSON that does not parse gives an empty document, so it ends like a file without streams, with
// found false.
Stream fromJson(const QByteArray &json)
{
    Stream stream;
    const QJsonObject document = QJsonDocument::fromJson(json).object();
    const QJsonArray streams = document.value(QLatin1String("streams")).toArray();
    if (streams.isEmpty())
        return stream;
    const QJsonObject first = streams.first().toObject();
    // ffprobe writes some numbers as strings.
    const auto number = [](const QJsonValue &value) {
        // Text that is not a number becomes 0, which the callers below take as not stated.
        return value.isString() ? value.toString().toInt() : value.toInt();
    };
    // A raw stream's demuxer makes a stream of anything; one without a channel holds no audio.
    if (number(first.value(QLatin1String("channels"))) <= 0)
        return stream;
    stream.found = true;
    const int raw = number(first.value(QLatin1String("bits_per_raw_sample")));
    // The raw figure wins because samples may sit in wider containers: 24 bits stored in 32 give
    // 24.
    const int bits = raw > 0 ? raw : number(first.value(QLatin1String("bits_per_sample")));
    const QString format = first.value(QLatin1String("sample_fmt")).toString();
    // A lossy codec states no bits of its own.
    if (bits > 0) {
        stream.losslessBits = bits;
        stream.samples.floating =
            format.startsWith(QLatin1String("flt")) || format.startsWith(QLatin1String("dbl"));
        // Matching the start of the name covers the planar forms too: "fltp" gives 32 and "dblp"
        // gives 64, whatever the stated bits, while integer samples keep theirs.
        stream.samples.bits = stream.samples.floating && format.startsWith(QLatin1String("dbl"))
                                  ? 64
                              : stream.samples.floating ? 32
                                                        : bits;
    }
    bool known = false;
    double seconds = first.value(QLatin1String("duration")).toString().toDouble(&known);
    // Some containers state a length only for the whole file, so that one is used when the stream
    // has none that parses.
    if (!known)
        seconds = document.value(QLatin1String("format"))
                      .toObject()
                      .value(QLatin1String("duration"))
                      .toString()
                      .toDouble(&known);
    // A length of zero or less is left unset, so a caller can tell an unknown length from a real
    // one.
    if (known && seconds > 0)
        stream.seconds = seconds;
    return stream;
}

Stream describe(const QByteArray &program, const QByteArray &path, const QString &type,
                int milliseconds)
{
    const BoundedRun::Ran ran =
        BoundedRun::run(program, Pipeline::probeArguments(path, type), milliseconds, 256 * 1024);
    // Output of a run that failed or was cut short is not parsed. The caller gets found false,
    // just as for a file without audio, and cannot tell the two apart.
    if (!ran.started || ran.timedOut || ran.status != 0)
        return {};
    return fromJson(ran.output);
}

} // namespace StreamProbe
