// SPDX-License-Identifier: GPL-3.0-or-later
#include "MeterTee.h"

#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Takes over both descriptors, which run() closes when it ends; a negative output means the stream
// is only measured. The thread starts in the body, once m_wav and its callback exist, and m_meter
// belongs to it until a join.
MeterTee::MeterTee(int input, int output, bool truePeak)
    : m_input(input), m_output(output), m_truePeak(truePeak),
      m_wav([this](const float *samples, std::size_t count) { frames(samples, count); })
{
    m_thread = std::thread([this] { run(); });
}

MeterTee::~MeterTee()
{
    if (m_thread.joinable())
        m_thread.join();
    for (const int fd : {m_input, m_output})
        if (fd >= 0)
            ::close(fd);
}

void MeterTee::frames(const float *samples, std::size_t count)
{
    // Made at the first samples because the channels, rate and mask come from the header m_wav has
    // parsed by then; a stream without samples leaves it null, which finish() reports.
    if (!m_meter) {
        const WavStream::Format &format = m_wav.format();
        m_meter = std::make_unique<LoudnessMeter>(format.channels, format.rate, format.channelMask,
                                                  m_truePeak);
    }
    m_meter->add(samples, count);
}

void MeterTee::run()
{
    static constexpr std::size_t chunk = 1024 * 1024;
    const auto buffer = std::make_unique<char[]>(chunk);
    // The bytes go on to the encoder without a copy through here (tee(2)), and are then read
    // to be measured; where the kernel cannot, they are written on from the buffer.
    bool teed = m_output >= 0;
    for (;;) {
        ssize_t wanted = ssize_t(chunk);
        if (teed) {
            // tee(2) copies without consuming, so exactly the passed bytes must be read before the
            // next call: if 65536 were passed and only 4096 read, the other 61440 would reach the
            // encoder twice.
            const ssize_t passed = tee(m_input, m_output, chunk, 0);
            if (passed < 0 && errno == EINTR)
                continue;
            if (passed < 0 && errno == EPIPE) {
                m_problem = QCoreApplication::translate("MeterTee", "the encoder stopped reading");
                break;
            }
            // A failed tee has consumed nothing, so the switch to read and write neither loses nor
            // repeats a byte.
            if (passed < 0) {
                teed = false;
                continue;
            }
            if (passed == 0) {
                m_whole = true;
                break;
            }
            wanted = passed;
        }
        ssize_t got = 0;
        while (got < wanted) {
            const ssize_t read = ::read(m_input, buffer.get() + got, size_t(wanted - got));
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0)
                break;
            got += read;
            // Without tee(2), what there is goes on at once.
            if (!teed)
                break;
        }
        if (got <= 0) {
            m_whole = got == 0;
            break;
        }
        if (!teed && m_output >= 0 && !writeAll(buffer.get(), got)) {
            m_problem = QCoreApplication::translate("MeterTee", "the encoder stopped reading");
            break;
        }
        m_wav.take(buffer.get(), std::size_t(got));
    }
    // Closing the output here, not in finish(), lets the encoder see the end of its input at once;
    // -1 keeps the destructor from closing a reused number.
    for (int *fd : {&m_input, &m_output})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

bool MeterTee::writeAll(const char *bytes, ssize_t size)
{
    ssize_t written = 0;
    // A pipe may take only part of a buffer, so the rest is offered again from where it stopped.
    while (written < size) {
        const ssize_t put = ::write(m_output, bytes + written, size_t(size - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += put;
    }
    return true;
}

WorkerProtocol::LoudnessRecord MeterTee::finish()
{
    // After the join the thread's results can be read without a lock.
    if (m_thread.joinable())
        m_thread.join();
    WorkerProtocol::LoudnessRecord record;
    if (m_meter)
        record = m_meter->result();
    // A broken output outranks what the parser says, since it cut the stream short.
    QString problem = m_problem.isEmpty() ? m_wav.problem() : m_problem;
    if (problem.isEmpty() && !m_meter)
        problem = QCoreApplication::translate("MeterTee", "no samples reached the meter");
    // Figures of a partial stream stay in the record, but with measured false.
    record.measured = m_whole && problem.isEmpty();
    record.problem = problem;
    return record;
}
