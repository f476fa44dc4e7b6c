#pragma once

#include "ConsoleSink.h"

class Console;

// Keeps one conversion's output together, so that conversions running side by side never
// interleave their lines; the whole block goes to the console when the conversion ends.
class BlockConsole : public ConsoleSink
{
public:
    explicit BlockConsole(Console &console) : m_console(console) {}

    void append(const QString &addition) override { m_block += addition; }
    void removeAll(const QString &) override {}
    void useConsoleFont() override {}
    void scrollToEnd() override {}

    // Adds the block to the console by the append rule, without pattern, and starts a new one.
    void flush(const QString &pattern);

private:
    Console &m_console;
    QString m_block;
};
