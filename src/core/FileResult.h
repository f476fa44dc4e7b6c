// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What became of one file of a batch, the same word for every face: the window's rows, the
// command line's lines and its JSON all say these.
enum class FileState {
    // Not in a batch yet: a row of the list before its first run.
    None,
    // In the running batch, not started yet.
    Waiting,
    // Its conversion runs.
    Converting,
    // Its conversion ended; its output is being checked and put in place.
    Checking,
    Converted,
    ConvertedWithWarnings,
    Failed,
    // Its output's name is taken and the policy says skip.
    Skipped,
    // Not converted because of what it is: missing, a playlist, not a regular file.
    Refused,
    // Met in a walk and left out: a folder that could not be read, a path too long.
    LeftOut,
    // The batch was cancelled (by Cancel, Quit or a signal) before the file was done, started
    // or not.
    Cancelled,
    // The batch could not start it: sox or a worker process could not be started.
    NotStarted,
    // A dry run's answer: it would be converted.
    Planned,
    // A sync's: its input is as it was when its output was made, with the same choices; the
    // output stays.
    Unchanged,
    // A sync's: its input is gone, and the output made from it was removed.
    Removed,
    // A sync's: its input is gone, but its output stays (someone changed it since it was made,
    // or its whole folder is empty now).
    Kept
};

// The result of an entry's last conversion, shown in its row of the file table.
struct FileResult {
    using State = FileState;

    State state = State::None;
    // The output path (and what sox warned about), or why the conversion failed.
    QString detail;
    // How far a converting file is, in percent; negative when not known.
    int percent = -1;
    // The output it made or keeps (converted, or unchanged by a sync); empty otherwise.
    QString output = {};
};
