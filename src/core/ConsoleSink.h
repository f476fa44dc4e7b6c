// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where sox output and run messages go: the console itself, or a block kept until a conversion
// ends.
class ConsoleSink
{
public:
    virtual void clear() = 0;
    virtual void append(const QString &addition) = 0;
    virtual void removeAll(const QString &pattern) = 0;
    virtual void useConsoleFont() = 0;
    virtual void scrollToEnd() = 0;

    virtual ~ConsoleSink() = default;
};
