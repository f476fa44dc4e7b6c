// SPDX-License-Identifier: GPL-3.0-or-later
#include "BlockConsole.h"

// Hands the collected block on in one append; an empty block leaves the console untouched.
void BlockConsole::flush(const QString &pattern)
{
    if (!m_block.isEmpty()) {
        m_console.append(m_block);
        m_console.useConsoleFont();
        m_console.scrollToEnd();
        m_console.removeAll(pattern);
    }
    m_block.clear();
}
