// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputFacts.h"

#include "AudioLength.h"
#include "StreamProbe.h"
#include "TagFile.h"
#include "core/NativePath.h"
#include "core/Verdict.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// ffprobe reads while the worker's own thread waits; a file that takes it longer is decoded
// without its description (as 16-bit samples).
constexpr int probeMilliseconds = 5000;

// Two lengths of one file that differ by more than this are not both true: more than a codec's
// rounding and more than an estimate from a bit rate is off.
bool disagree(double one, double other)
{
    return std::abs(one - other) > std::max(0.5, 0.05 * std::max(one, other));
}

} // namespace

InputFacts InputFacts::examine(const WorkerProtocol::JobOrder &order, const QByteArray &heldPath)
{
    InputFacts facts;
    const QString name = NativePath::decode(order.input);
    const QString extension = AudioLength::typeOf({}, order.input);
    struct stat info;
    const qint64 size = stat(heldPath.constData(), &info) == 0 ? qint64(info.st_size) : 0;
    facts.decoded = Pipeline::needsDecoder(name, order.inputType);
    bool insteadOfSox = false;
    if (!facts.decoded) {
        const AudioLength::Input opened =
            AudioLength::open(heldPath, order.inputType, extension, size);
        if (!opened.opened) {
            // What sox cannot open the decoder may read in its place, unless the person told sox
            // what the input is; sox's own failure stands where the decoder finds no audio.
            insteadOfSox = order.inputType.isEmpty() && !order.decoderProgram.isEmpty();
            facts.decoded = insteadOfSox;
            if (insteadOfSox)
                facts.soxRefusal = opened.refusal.isEmpty()
                                       ? QCoreApplication::translate(
                                             "InputFacts", "its header is not one SoX reads")
                                       : opened.refusal;
        } else {
            facts.soxType = opened.type;
            facts.samples = opened.samples;
            facts.encoding = opened.encoding;
            facts.losslessBits = opened.header.losslessBits;
            facts.seconds = opened.header.seconds;
            facts.statedSeconds = opened.statedSeconds;
            if (opened.sizeSeconds) {
                // Samples of a fixed size: the header's length against what the size holds.
                facts.estimate = opened.sizeSeconds;
                if (opened.statesNothing && *opened.sizeSeconds > Verdict::toleranceSeconds) {
                    // A header never finished: libsox would read nothing.
                    facts.lengthDoubted = true;
                    facts.ignoreLength = true;
                } else if (opened.header.seconds &&
                           *opened.header.seconds >
                               *opened.sizeSeconds + Verdict::toleranceSeconds) {
                    facts.lengthDoubted = true;
                }
            } else if (opened.type == QLatin1String("mp3") && opened.header.seconds) {
                // libsox takes an MP3's length from its ID3 tag (TLEN) where there is one, and
                // stops there; TagLib's comes from the frames' own header or the bit rate.
                facts.estimate = TagFile::seconds(heldPath, QStringLiteral("mp3"));
                if (facts.estimate && disagree(*facts.estimate, *opened.statedSeconds)) {
                    facts.lengthDoubted = true;
                    facts.ignoreLength = true;
                }
            }
        }
    }
    if (!facts.decoded)
        return facts;
    // The decoder is another process: it opens the held file through this one's descriptor.
    const QByteArray shared =
        heldPath.startsWith("/proc/self/")
            ? "/proc/" + QByteArray::number(getpid()) + heldPath.mid(int(strlen("/proc/self")))
            : heldPath;
    const StreamProbe::Stream stream =
        order.probeProgram.isEmpty()
            ? StreamProbe::Stream()
            : StreamProbe::describe(order.probeProgram, shared, extension, probeMilliseconds);
    if (insteadOfSox && !stream.found && !order.probeProgram.isEmpty())
        return {};
    // The length a decoded input is held to, read now, before its chain reads it.
    facts.seconds = TagFile::seconds(heldPath, AudioLength::typeOf(order.inputType, order.input));
    facts.streamFound = stream.found;
    if (stream.found) {
        facts.samples = stream.samples;
        facts.losslessBits = stream.losslessBits;
        facts.estimate = stream.seconds;
    } else if (const std::optional<int> bits = TagFile::bitsPerSample(
                   heldPath, AudioLength::typeOf(order.inputType, order.input))) {
        facts.samples.bits = *bits;
    }
    return facts;
}
