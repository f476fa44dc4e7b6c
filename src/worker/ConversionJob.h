// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputFacts.h"
#include "MeterTee.h"
#include "ReadProgress.h"
#include "SoxChild.h"
#include "SoxInput.h"
#include "SoxOutput.h"
#include "StallWatch.h"
#include "core/Loudness.h"
#include "core/Pipeline.h"
#include "core/WorkerProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class SafeLinks;

// One program of a job's chain: sox, or the decoder in front of it, or the encoder behind it.
struct ChainStage {
    // Nothing for sox itself.
    std::optional<WorkerProtocol::StageRecord::Role> role;
    QByteArray program;
    // The program's name, as messages call it.
    QString name;
    SoxChild child;
    std::unique_ptr<SoxOutput> output;
    bool exited = false;
    int status = 0;
    // What it prints is passed on line by line under its name, where it is not sox.
    QByteArray prefix;
    bool atLineStart = true;

    // Its bytes as the console shows them: a helper's lines under its name.
    QByteArray named(QByteArrayView bytes);
};

// One conversion held by the worker, from its order to its complete record: the input held
// open, the staging file, and the chain of programs that makes the output.
struct ConversionJob {
    // Ready: held, looked at and staged, waiting only for its chain to start.
    enum class State { Queued, Ready, Running, Done };
    // A normalised file is measured first (and, where a limiter is needed, measured again with
    // it) before it is converted; every other file is converted at once.
    enum class Pass { Measure, TryLimit, Convert };

    explicit ConversionJob(WorkerProtocol::JobOrder given);
    ~ConversionJob();
    ConversionJob(const ConversionJob &) = delete;
    ConversionJob &operator=(const ConversionJob &) = delete;

    // Holds the input and looks at it, as soon as the job is given: while the chain before it
    // runs.
    void prepare();
    // Makes the staging file; false when the job ended without it (its record says why).
    bool makeReady();
    // Makes the job ready unless it is, and starts its chain; false when the job ended without
    // one.
    bool launch(SafeLinks &links);
    bool mayStart() const { return state == State::Queued || state == State::Ready; }

    // Every stage of the chain has exited: false when that was the conversion; otherwise the
    // chain of the next pass has started (or failed to, which its record says, and the job ends
    // with that).
    bool startNextPass(SafeLinks &links);
    // How far the job is, 0 to 1, with its passes; of a CUE track, how far in the track's part
    // of its album.
    std::optional<double> fraction() const;
    // sox writes WAV to a pipe, not the output itself.
    bool soxPipes() const;

    // Every stage of the chain is in one process group.
    void signal(int number) const;
    bool allExited() const;
    // sox's, or the first stage's where sox is left out.
    pid_t soxPid() const;
    // The process group of the chain; 0 before it has started.
    pid_t group() const { return stages.empty() ? 0 : stages.front()->child.group(); }
    // The stages still running.
    std::vector<pid_t> runningStages() const;
    // Removes what was made for the job's sake: its links, and its staging file unless the
    // output took its name.
    void release();
    // A copy has nothing to run: once launched, it goes straight to the placer, which copies.
    bool placeable() const;

    WorkerProtocol::JobOrder order;
    WorkerProtocol::JobRecord record;
    State state = State::Queued;
    std::unique_ptr<SoxInput> input;
    int stagedFd = -1;
    // Between sox and what comes after it, where the samples are measured. Before the stages,
    // so that they are gone, and its pipes with them, by the time it ends.
    std::unique_ptr<MeterTee> meter;
    // In the chain's order; sox alone where it reads and writes the types itself.
    std::vector<std::unique_ptr<ChainStage>> stages;
    // Null where the encoder reads the input itself.
    ChainStage *sox = nullptr;
    // The second sox that writes a type of sox's own, where the samples are measured between
    // the two; nothing otherwise.
    ChainStage *writer = nullptr;
    Pass pass = Pass::Convert;
    // What the normalisation does, once measured; whether it was corrected after a lossy
    // encoder missed its target.
    Loudness::Plan plan;
    bool corrected = false;
    // Passes that measured a limiter's plan off the target, up to a few.
    int limiterTries = 0;
    static constexpr int maximumLimiterTries = 3;
    std::unique_ptr<ReadProgress> progress;
    std::unique_ptr<StallWatch> stall;
    // A type sox cannot write, made by the encoder behind it.
    Pipeline::Encoder encoder = Pipeline::Encoder::None;
    InputFacts facts;
    // The encoder reads the input, as nothing in the chain needs sox.
    bool direct = false;
    // sox's effect that down-mixes an input of more channels than the output type holds.
    QStringList downMix;
    int shownPercent = -1;
    // Links of safe bytes made for sox's sake, removed with the job.
    QList<QByteArray> links;
    // Set by the worker's thread to stop a copy the placer's thread is making.
    std::atomic_bool stopCopy = false;

private:
    // Looks at the input where the chain depends on it: the channels the output type holds,
    // whether the encoder can read it without sox.
    void planChain();
    // Back to a job that was only prepared: what was made for it is gone.
    void unready();
    // Starts sox, with the decoder in front and the encoder behind it where the job needs
    // them, and the meter between, all in one process group; false when any of them could not
    // be started.
    bool startChain(SafeLinks &safeLinks);
    // The samples are measured in this pass.
    bool metered() const;
    // After a normalised conversion to a lossy type of sox's own: measures what it wrote and
    // starts the conversion once more, with the gain corrected, where that missed the target.
    bool convertAgain(SafeLinks &safeLinks);
    // The chain of the next pass, in place of the one that ended.
    bool restart(SafeLinks &safeLinks);
    ChainStage *addStage(std::optional<WorkerProtocol::StageRecord::Role> role,
                         const QByteArray &program);
};
