#pragma once

#include <QString>

// Where a sox wrapper writes what its child prints: the console itself, or a block kept until
// the conversion ends.
class ConsoleSink
{
public:
    virtual void append(const QString &addition) = 0;
    virtual void removeAll(const QString &pattern) = 0;
    virtual void useConsoleFont() = 0;
    virtual void scrollToEnd() = 0;

protected:
    ~ConsoleSink() = default;
};
