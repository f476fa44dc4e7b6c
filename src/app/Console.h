// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ConsoleSink.h"
#include "core/ConsoleText.h"

class QPlainTextEdit;

// The console view: applies the console rules to the text widget that shows sox's output.
class Console : public ConsoleSink
{
public:
    explicit Console(QPlainTextEdit *view);

    QString text() const { return m_text.text(); }
    void clear() override;
    void append(const QString &addition) override;
    void removeAll(const QString &pattern) override;
    // Monaco 10 pt where it exists, else the system's fixed-pitch font at 10 pt.
    void useConsoleFont() override;
    // Brings the end of the text into view.
    void scrollToEnd() override;

private:
    void apply(const ConsoleText::Edit &edit);

    QPlainTextEdit *m_view;
    ConsoleText m_text;
};
