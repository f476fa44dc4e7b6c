#pragma once

// What the sox wrapper asks of the controller that drives it.
class TaskClient
{
public:
    virtual bool isVerbose() const = 0;
    // After every conversion that ended by itself, whatever its exit status.
    virtual void continueTask() = 0;
    // After a kill, or when sox could not be started: the batch ends.
    virtual void finishTask() = 0;

protected:
    ~TaskClient() = default;
};
