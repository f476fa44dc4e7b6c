#pragma once

#include "core/TaskClient.h"

// The verbose switch without a window.
class VerboseSwitch : public TaskClient
{
public:
    bool verbose = false;
    bool isVerbose() const override { return verbose; }
};
