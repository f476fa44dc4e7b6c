// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ConsoleSink.h"

// Keeps one conversion's output together, so that conversions running side by side never
// interleave their lines; the whole block goes to the console when the conversion ends.
class BlockConsole : public ConsoleSink
{
public:
    explicit BlockConsole(ConsoleSink &console) : m_console(console) {}

    void clear() override { m_block.clear(); }
    void append(const QString &addition) override { m_block += addition; }
    void removeAll(const QString &) override {}
    void useConsoleFont() override {}
    void scrollToEnd() override {}

    // Adds the block to the console by the append rule, removes the sox prefix, and starts a new
    // block.
    void flush(const QString &pattern);

private:
    ConsoleSink &m_console;
    QString m_block;
};
