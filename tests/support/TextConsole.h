// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ConsoleSink.h"
#include "core/ConsoleText.h"

// A console without a widget: the console rules on plain text, for testing what reaches it.
class TextConsole : public ConsoleSink
{
public:
    QString text() const { return m_text.text(); }

    void clear() override { m_text.clear(); }
    void append(const QString &addition) override
    {
        m_text.append(ConsoleText::displayable(addition));
        m_text.trimFront();
    }
    void removeAll(const QString &pattern) override { m_text.removeAll(pattern); }
    void useConsoleFont() override {}
    void scrollToEnd() override {}

private:
    ConsoleText m_text;
};
