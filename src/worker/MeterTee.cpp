// SPDX-License-Identifier: GPL-3.0-or-later
#include "MeterTee.h"

#include <QCoreApplication>
#include <cerrno>
#include <unistd.h>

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
    if (!m_meter) {
        const WavStream::Format &format = m_wav.format();
        m_meter = std::make_unique<LoudnessMeter>(format.channels, format.rate, format.channelMask,
                                                  m_truePeak);
    }
    m_meter->add(samples, count);
}

void MeterTee::run()
{
    static constexpr std::size_t chunk = 64 * 1024;
    const auto buffer = std::make_unique<char[]>(chunk);
    for (;;) {
        const ssize_t got = ::read(m_input, buffer.get(), chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            m_whole = got == 0;
            break;
        }
        if (m_output >= 0) {
            ssize_t written = 0;
            while (written < got) {
                const ssize_t put =
                    ::write(m_output, buffer.get() + written, size_t(got - written));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    break;
                written += put;
            }
            // The stage after it has gone: so does this link, as a pipe would.
            if (written < got) {
                m_problem = QCoreApplication::translate("MeterTee", "the encoder stopped reading");
                break;
            }
        }
        m_wav.take(buffer.get(), std::size_t(got));
    }
    for (int *fd : {&m_input, &m_output})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

WorkerProtocol::LoudnessRecord MeterTee::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    WorkerProtocol::LoudnessRecord record;
    if (m_meter)
        record = m_meter->result();
    QString problem = m_problem.isEmpty() ? m_wav.problem() : m_problem;
    if (problem.isEmpty() && !m_meter)
        problem = QCoreApplication::translate("MeterTee", "no samples reached the meter");
    record.measured = m_whole && problem.isEmpty();
    record.problem = problem;
    return record;
}
