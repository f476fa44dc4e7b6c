// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TaskClient.h"

// The verbose switch without a window.
class VerboseSwitch : public TaskClient
{
public:
    bool verbose = false;
    bool isVerbose() const override { return verbose; }
};
