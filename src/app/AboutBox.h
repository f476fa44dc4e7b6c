// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QProcess>

// Help › About: the program's version, the SoX that was found, the licence and how a batch
// works. It opens at once; the SoX version fills in when `sox --version` has answered.
class AboutBox : public QMessageBox
{
    Q_OBJECT

public:
    // soxProgram empty: SoX was not found.
    AboutBox(const QString &soxProgram, QWidget *parent = nullptr);

    // The box's text for what is known of SoX: its version line, or why there is none.
    static QString textFor(const QString &soxVersion);

private:
    QProcess m_sox;
};
