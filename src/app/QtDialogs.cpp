// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtDialogs.h"

#include "DesktopNotice.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

std::optional<QString> QtDialogs::chooseFolder(QWidget *parent, const QString &title)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // An accepted dialog without a selection counts as cancelled, so constFirst below never meets
    // an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QStringList> QtDialogs::chooseFiles(QWidget *parent, const QStringList &extensions)
{
    QStringList patterns;
    // Qt reads the patterns between a filter's parentheses, parted by spaces: wav and flac make
    // "*.wav *.flac", so the filter reads "Audio files (*.wav *.flac)".
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    QFileDialog dialog(parent, QApplication::translate("QtDialogs", "Add Files"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QApplication::translate("QtDialogs", "Audio files (%1)")
                               .arg(patterns.join(QLatin1Char(' '))),
                           QApplication::translate("QtDialogs", "All files (*)")});
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}

void QtDialogs::alert(QWidget *parent, const QString &message, const QString &informative)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(message);
    box.setInformativeText(informative);
    // Without a button of its own the box would get Qt's standard OK; this one takes its text from
    // the program's translations.
    box.addButton(QApplication::translate("QtDialogs", "OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool QtDialogs::confirm(QWidget *parent, const QString &message, const QString &informative,
                        const QString &accept, const QString &reject)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setText(message);
    box.setInformativeText(informative);
    QPushButton *yes = box.addButton(accept, QMessageBox::AcceptRole);
    // The safe answer is the default, and what Esc gives.
    QPushButton *no = reject.isEmpty() ? box.addButton(QMessageBox::Cancel)
                                       : box.addButton(reject, QMessageBox::RejectRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // Only a press of the accept button gives true. Esc or closing the window counts as a press of
    // the escape button, which is the one that rejects.
    return box.clickedButton() == yes;
}

bool QtDialogs::openFolder(const QString &folder)
{
    // fromLocalFile keeps characters such as # and % as parts of the path, where parsing the text
    // as a URL would read them as syntax. The result tells only whether the desktop took the
    // request.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QtDialogs::beep()
{
    QApplication::beep();
}

void QtDialogs::notifyFinished(QWidget *window, const QString &summary)
{
    DesktopNotice::show(window, QApplication::translate("QtDialogs", "Batch finished"), summary);
}
