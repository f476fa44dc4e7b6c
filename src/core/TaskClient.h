// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the sox wrapper asks of whoever drives it while a child runs.
class TaskClient
{
public:
    // Asked for every chunk of output: true while the verbose switch is on.
    virtual bool isVerbose() const = 0;

    virtual ~TaskClient() = default;
};
