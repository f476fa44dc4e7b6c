// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkerProtocol.h"

#include <QtEndian>

namespace WorkerProtocol
{

// The length counts the kind byte as well as the payload, hence the 1 added. A payload of 4 bytes
// gives length 5 and 9 bytes on the wire; an empty one gives length 1, the smallest that next()
// accepts.
QByteArray frame(Kind kind, const QByteArray &payload)
{
    QByteArray bytes(5, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(payload.size() + 1), bytes.data());
    bytes[4] = char(kind);
    bytes += payload;
    return bytes;
}

// To be called until it returns nothing, since one append() may bring several frames or only part
// of one. Nothing means either that more bytes are needed or that the stream is broken; broken()
// tells which.
std::optional<FrameReader::Frame> FrameReader::next()
{
    // Once a length was wrong there is no telling where the next frame starts, so this state is
    // final.
    if (m_broken)
        return std::nullopt;
    const qsizetype available = m_buffer.size() - m_start;
    if (available < 4)
        return std::nullopt;
    const quint32 size = qFromLittleEndian<quint32>(m_buffer.constData() + m_start);
    // Zero would leave no room for the kind byte, and size - 1 below would wrap. Checked before
    // waiting for the rest, so that a senseless length does not make the buffer grow towards it.
    if (size == 0 || size > largestFrame) {
        m_broken = true;
        return std::nullopt;
    }
    // m_start stays where it is, so the next call reads the same length again with more bytes
    // behind it.
    if (available < 4 + qsizetype(size))
        return std::nullopt;
    // The payload is a byte array of its own, so the frame stays valid when the buffer is trimmed
    // below. A kind number that the enum does not list is passed on as it came.
    Frame frame{Kind(quint8(m_buffer.at(m_start + 4))), m_buffer.mid(m_start + 5, size - 1)};
    m_start += 4 + size;
    // Consumed bytes go once they are half the buffer, not at every frame.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > m_buffer.size() / 2) {
        // With 100 bytes buffered in frames of 30, the first frame leaves m_start at 30 and
        // nothing moves; the second takes it to 60, past half, and the 40 bytes left move to the
        // front. Fewer bytes are moved than were consumed.
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    return frame;
}

namespace
{

template <typename T> QDataStream &operator<<(QDataStream &stream, const std::optional<T> &value)
{
    // A value is written even where there is none, so the reader needs no branch: an empty
    // optional double travels as false and 0.0. Both operators must stand above writer() and
    // reader(), whose folds look them up from there.
    return stream << value.has_value() << value.value_or(T());
}

template <typename T> QDataStream &operator>>(QDataStream &stream, std::optional<T> &value)
{
    bool has = false;
    T held{};
    stream >> has >> held;
    // What was held is dropped where the flag is false, so a default value is not taken for a real
    // one.
    value = has ? std::optional<T>(held) : std::nullopt;
    return stream;
}

// Each struct's fields in the order they travel, one list for both directions.
template <typename Order, typename Visit> void fields(Order &o, Visit &&visit)
{
    // Order is deduced as const for writing and as mutable for reading, so one list serves both. A
    // field of the struct that is left out here arrives with its default, without any error.
    visit(o.id, o.kind, o.soxProgram, o.inputOptions, o.outputOptions, o.verbose, o.input, o.output,
          o.numberedFrom, o.number, o.replace, o.inputType, o.outputType, o.keepTags, o.verifyAll,
          o.niceIncrement, o.checkMilliseconds, o.decoderProgram, o.encoderProgram, o.probeProgram,
          o.replayGain, o.normalizeTo, o.stallSeconds, o.forDevices, o.track, o.inputTime,
          o.exactName, o.hashInput, o.supersedes, o.supersededSize, o.supersededModified);
}

template <typename Loudness, typename Visit> void loudnessFields(Loudness &l, Visit &&visit)
{
    visit(l.measured, l.integrated, l.samplePeak, l.truePeak, l.blocks, l.problem);
}

template <typename Album, typename Visit> void albumFields(Album &a, Visit &&visit)
{
    // The gain keeps its "none" on the way, so a silent album is not mistaken for one with a gain
    // of 0 dB.
    visit(a.path, a.outputType, a.device, a.inode, a.gain, a.peak);
}

template <typename Stage, typename Visit> void stageFields(Stage &s, Visit &&visit)
{
    visit(s.role, s.program, s.exitStatus, s.lastLine, s.errorLine);
}

template <typename Record, typename Visit> void recordFields(Record &r, Visit &&visit)
{
    // This order, not that of the declarations, is what travels: downMixedFrom is declared last
    // but goes in the middle. The stages and the loudness go through their own operators, so a
    // change to their lists changes this payload too.
    visit(r.id, r.refusal, r.stagingError, r.stagingFolder, r.startErrno, r.startProgram,
          r.missingProgram, r.stages, r.soxRefusal, r.started, r.stopRequested, r.exitStatus,
          r.stalledSeconds, r.noSpaceLeft, r.failLine, r.warnings, r.lastLine, r.outputExists,
          r.outputSize, r.inputChanged, r.inputSeconds, r.outputSeconds, r.statedSeconds,
          r.inputBits, r.outputBits, r.damage, r.tagProblem, r.tagWriteError, r.tagsDamaged,
          r.tagWarnings, r.loudness, r.loudnessWarnings, r.loudnessFailure, r.syncError,
          r.moveAttempted, r.placedAt, r.moveError, r.placedDevice, r.placedInode, r.staged, r.tail,
          r.leftOut, r.workerLost, r.runAgain, r.downMixedFrom, r.inputSize, r.inputModified,
          r.inputHash, r.placedSize, r.placedModified, r.copyError, r.supersededRemoved,
          r.supersededKept);
}

template <typename Order, typename Visit> void removalFields(Order &o, Visit &&visit)
{
    visit(o.paths, o.sizes, o.modified, o.within);
}

auto writer(QDataStream &stream)
{
    // A left fold, so the values are written in the order listed. The stream is held by reference:
    // the visitor must not outlive it.
    return [&stream](const auto &...values) { (stream << ... << values); };
}

auto reader(QDataStream &stream)
{
    // When the bytes run out the stream's status changes and the remaining fields get empty
    // values; read() then returns false.
    return [&stream](auto &...values) { (stream >> ... >> values); };
}

} // namespace

QDataStream &operator<<(QDataStream &stream, const JobOrder &order)
{
    fields(order, writer(stream));
    return stream;
}

// After a failed read the fields before the cut are filled and the rest are not, so an order
// counts only when read() returned true.
QDataStream &operator>>(QDataStream &stream, JobOrder &order)
{
    fields(order, reader(stream));
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const StageRecord &stage)
{
    stageFields(stage, writer(stream));
    return stream;
}

QDataStream &operator>>(QDataStream &stream, StageRecord &stage)
{
    stageFields(stage, reader(stream));
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const LoudnessRecord &loudness)
{
    loudnessFields(loudness, writer(stream));
    return stream;
}

QDataStream &operator>>(QDataStream &stream, LoudnessRecord &loudness)
{
    loudnessFields(loudness, reader(stream));
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const AlbumTagOrder &order)
{
    albumFields(order, writer(stream));
    return stream;
}

QDataStream &operator>>(QDataStream &stream, AlbumTagOrder &order)
{
    albumFields(order, reader(stream));
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const JobRecord &record)
{
    recordFields(record, writer(stream));
    return stream;
}

QDataStream &operator>>(QDataStream &stream, JobRecord &record)
{
    recordFields(record, reader(stream));
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const RemovalOrder &order)
{
    removalFields(order, writer(stream));
    return stream;
}

QDataStream &operator>>(QDataStream &stream, RemovalOrder &order)
{
    removalFields(order, reader(stream));
    return stream;
}

} // namespace WorkerProtocol
