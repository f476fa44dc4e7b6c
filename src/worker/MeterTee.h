// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoudnessMeter.h"
#include "WavStream.h"
#include "core/WorkerProtocol.h"

#include <memory>
#include <sys/types.h>
#include <thread>

// A link of a conversion's chain that measures what passes: it reads the WAV sox writes to its
// pipe and writes every byte on, unchanged, to the encoder's (or, in a pass that only measures,
// nowhere), measuring the samples on the way, in a thread of its own. Like a pipe it ends when
// its input ends, and once the stage after it has gone it closes its input, so that sox learns
// of it as it would from a pipe.
class MeterTee
{
public:
    // Takes both descriptors; output -1 for none.
    MeterTee(int input, int output, bool truePeak);
    ~MeterTee();
    MeterTee(const MeterTee &) = delete;
    MeterTee &operator=(const MeterTee &) = delete;

    // Returns once the thread has ended: every stage has exited by then, so it has or will at
    // once.
    WorkerProtocol::LoudnessRecord finish();

private:
    void run();
    bool writeAll(const char *bytes, ssize_t size);
    void frames(const float *samples, std::size_t count);

    int m_input;
    int m_output;
    const bool m_truePeak;
    WavStream m_wav;
    std::unique_ptr<LoudnessMeter> m_meter;
    bool m_whole = false;
    QString m_problem;
    std::thread m_thread;
};
