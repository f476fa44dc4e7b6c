// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The result of an entry's last conversion, shown in its row of the file table.
struct FileResult {
    enum class State {
        None,
        Converting,
        Converted,
        Failed,
        Cancelled,
        ConvertedWithWarnings,
        NotStarted,
        Skipped
    };

    State state = State::None;
    // The output path (and what sox warned about), or why the conversion failed.
    QString detail;
    // How far a converting file is, in percent; negative when not known.
    int percent = -1;
};
