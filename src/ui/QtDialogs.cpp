/*
 * Asks the user for a folder or for files, shows warnings and beeps, through Qt's own widgets.
 * Each dialog lives on the stack and exec() holds the caller until it is closed, while events go
 * on being handled. The pickers return nothing unless the dialog was accepted, and no state is
 * kept between calls.
 */
#include "QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

std::optional<QString> QtDialogs::chooseFolder(QWidget *parent, const QString &title)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Acceptance without a selection counts as a cancel, so constFirst() below never meets an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QStringList> QtDialogs::chooseFiles(QWidget *parent, const QStringList &extensions)
{
    QStringList patterns;
    // Extensions come without their dot: wav and flac give the filter "*.wav *.flac".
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
    box.addButton(QApplication::translate("QtDialogs", "OK"), QMessageBox::AcceptRole);
    box.exec();
}

void QtDialogs::beep()
{
    QApplication::beep();
}
