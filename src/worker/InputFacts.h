// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Pipeline.h"
#include "core/WorkerProtocol.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What the worker learns of an input before its chain starts: who reads it (sox, or the decoder
// in front of it, by its type or because sox refuses it), what its samples are, and whether the
// length its header states can be believed.
struct InputFacts {
    // The decoder reads it for sox.
    bool decoded = false;
    // ffprobe found an audio stream in a decoded input.
    bool streamFound = false;
    // sox's words for refusing it, where the decoder reads it in sox's place.
    QString soxRefusal;
    // What the input holds, for the pipes of the chain.
    Pipeline::Samples samples;
    // sox's word for an encoding of the input not every type holds; empty for the others.
    QString encoding;
    // Bits per sample of an input that keeps every one (PCM, FLAC...); 0 for others.
    int losslessBits = 0;
    // The type libsox opened it as, for a second look.
    QString soxType;
    // The length its header states; for an MP3 short of its last frame, as libsox decodes it;
    // for a decoded input, as TagLib reads it.
    std::optional<double> seconds;
    // The length as the header states it, in full.
    std::optional<double> statedSeconds;
    // The header disagrees with the file's size or with another header: the input is decoded
    // after the chain for its true length, and estimate stands in where that takes too long.
    bool lengthDoubted = false;
    std::optional<double> estimate;
    // sox is told to read to the end of the data, whatever the header states.
    bool ignoreLength = false;

    // Looks at the input held at heldPath (of this process) for the order.
    static InputFacts examine(const WorkerProtocol::JobOrder &order, const QByteArray &heldPath);
};
