// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A label of one line that asks for no width of its own: a long text never widens the window.
// What does not fit is left out (at the end, or in the middle for a path whose end matters) and
// shown whole in its tooltip; a screen reader reads the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setElideMode(Qt::TextElideMode mode) { m_mode = mode; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool fits() const;

    Qt::TextElideMode m_mode = Qt::ElideMiddle;
};
