/*
 * Connects the program to the desktop: modal dialogs, log and diagnostic lines, the search for sox
 * and the stored settings. The dialogs block their caller in exec() until closed, and a cancelled
 * picker returns nothing. Settings pass through one QSettings member, the only state kept between
 * calls.
 */
#include "QtPlatform.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>
#include <syslog.h>

QtPlatform::QtPlatform() = default;

std::optional<QString> QtPlatform::chooseFolder(QWidget *parent, const QString &title)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The second test guards constFirst(), which needs a list that is not empty.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QStringList> QtPlatform::chooseFiles(QWidget *parent, const QStringList &extensions)
{
    QStringList patterns;
    // Builds one pattern per extension, joined by spaces below because Qt's name filters separate
    // patterns that way.
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    QFileDialog dialog(parent, QApplication::translate("QtPlatform", "Add Files"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QApplication::translate("QtPlatform", "Audio files (%1)")
                               .arg(patterns.join(QLatin1Char(' '))),
                           QApplication::translate("QtPlatform", "All files (*)")});
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}

void QtPlatform::alert(QWidget *parent, const QString &message, const QString &informative)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(message);
    box.setInformativeText(informative);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void QtPlatform::beep()
{
    QApplication::beep();
}

void QtPlatform::log(const QString &line)
{
    const QByteArray text = line.toUtf8();
    // The line goes in as an argument, not as the format, so a percent sign in a file name is
    // printed as it is.
    syslog(LOG_ERR, "%s", text.constData());
    std::fprintf(stderr, "%s\n", text.constData());
}

void QtPlatform::diagnostic(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Standard output is buffered in blocks when it is a pipe or a file; without the flush a line
    // could appear long after its event.
    std::fflush(stdout);
}

QString QtPlatform::soxProgram()
{
    // A sox shipped beside the program wins over the one on PATH.
    const QString bundled = QCoreApplication::applicationDirPath() + QStringLiteral("/sox");
    const QFileInfo info(bundled);
    if (info.isFile() && info.isExecutable())
        return bundled;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("sox"));
    // With no sox anywhere the bundled path is returned all the same, so the caller never gets an
    // empty program name and the failed start can name a place.
    return onPath.isEmpty() ? bundled : onPath;
}

QVariant QtPlatform::setting(const QString &key)
{
    // A key that was never stored gives an invalid QVariant.
    return m_settings.value(key);
}

void QtPlatform::setSetting(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
}
