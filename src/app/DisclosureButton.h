// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QToolButton>

// A button that opens and closes a part of the window below it: its arrow points right while
// the part is closed and down while it is open, and a screen reader hears a button that is
// expandable and expanded or collapsed, not a check box.
class DisclosureButton : public QToolButton
{
    Q_OBJECT

public:
    explicit DisclosureButton(QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);

signals:
    void openChanged(bool open);

private:
    bool m_open = false;
};
