// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkerProtocol.h"

#include <QtEndian>

namespace WorkerProtocol
{

QByteArray frame(Kind kind, const QByteArray &payload)
{
    QByteArray bytes(5, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(payload.size() + 1), bytes.data());
    bytes[4] = char(kind);
    bytes += payload;
    return bytes;
}

std::optional<FrameReader::Frame> FrameReader::next()
{
    if (m_broken)
        return std::nullopt;
    const qsizetype available = m_buffer.size() - m_start;
    if (available < 4)
        return std::nullopt;
    const quint32 size = qFromLittleEndian<quint32>(m_buffer.constData() + m_start);
    if (size == 0 || size > largestFrame) {
        m_broken = true;
        return std::nullopt;
    }
    if (available < 4 + qsizetype(size))
        return std::nullopt;
    Frame frame{Kind(quint8(m_buffer.at(m_start + 4))), m_buffer.mid(m_start + 5, size - 1)};
    m_start += 4 + size;
    // Consumed bytes go once they are half the buffer, not at every frame.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > m_buffer.size() / 2) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    return frame;
}

namespace
{

template <typename T> void put(QDataStream &stream, const std::optional<T> &value)
{
    stream << value.has_value() << value.value_or(T());
}

template <typename T> void get(QDataStream &stream, std::optional<T> &value)
{
    bool has = false;
    T held{};
    stream >> has >> held;
    value = has ? std::optional<T>(held) : std::nullopt;
}

} // namespace

QDataStream &operator<<(QDataStream &stream, const JobOrder &order)
{
    return stream << order.id << order.soxProgram << order.inputOptions << order.outputOptions
                  << order.verbose << order.input << order.output << order.replace
                  << order.inputType << order.outputType << order.keepTags << order.verifyAll
                  << order.niceIncrement << order.checkMilliseconds << order.decoderProgram
                  << order.encoderProgram;
}

QDataStream &operator>>(QDataStream &stream, JobOrder &order)
{
    return stream >> order.id >> order.soxProgram >> order.inputOptions >> order.outputOptions >>
           order.verbose >> order.input >> order.output >> order.replace >> order.inputType >>
           order.outputType >> order.keepTags >> order.verifyAll >> order.niceIncrement >>
           order.checkMilliseconds >> order.decoderProgram >> order.encoderProgram;
}

QDataStream &operator<<(QDataStream &stream, const StageRecord &stage)
{
    return stream << quint8(stage.role) << stage.program << stage.exitStatus << stage.lastLine;
}

QDataStream &operator>>(QDataStream &stream, StageRecord &stage)
{
    quint8 role = 0;
    stream >> role >> stage.program >> stage.exitStatus >> stage.lastLine;
    stage.role = StageRecord::Role(role);
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const JobRecord &r)
{
    stream << r.id << r.refusal << r.stagingError << r.stagingFolder << r.startErrno
           << r.missingProgram << r.stages << r.started << r.stopRequested << r.exitStatus
           << r.failLine << r.warnings << r.lastLine << r.outputExists << r.outputSize
           << r.inputChanged;
    put(stream, r.inputSeconds);
    put(stream, r.outputSeconds);
    return stream << r.damage << r.tagProblem << r.tagWriteError << r.tagsDamaged << r.tagWarnings
                  << r.syncError << r.moveAttempted << r.placedAt << r.moveError << r.staged
                  << r.tail << r.leftOut << r.workerLost;
}

QDataStream &operator>>(QDataStream &stream, JobRecord &r)
{
    stream >> r.id >> r.refusal >> r.stagingError >> r.stagingFolder >> r.startErrno >>
        r.missingProgram >> r.stages >> r.started >> r.stopRequested >> r.exitStatus >>
        r.failLine >> r.warnings >> r.lastLine >> r.outputExists >> r.outputSize >> r.inputChanged;
    get(stream, r.inputSeconds);
    get(stream, r.outputSeconds);
    return stream >> r.damage >> r.tagProblem >> r.tagWriteError >> r.tagsDamaged >>
           r.tagWarnings >> r.syncError >> r.moveAttempted >> r.placedAt >> r.moveError >>
           r.staged >> r.tail >> r.leftOut >> r.workerLost;
}

} // namespace WorkerProtocol
