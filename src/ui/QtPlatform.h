/*
 * Implements the whole Platform interface for a running Qt application, with the settings store as
 * its only state.
 */
#pragma once

#include "Platform.h"

#include <QSettings>

// The real desktop: Qt dialogs, QSettings, syslog and standard output.
class QtPlatform : public Platform
{
public:
    QtPlatform();

    std::optional<QString> chooseFolder(QWidget *parent, const QString &title) override;
    std::optional<QStringList> chooseFiles(QWidget *parent, const QStringList &extensions) override;
    void alert(QWidget *parent, const QString &message, const QString &informative) override;
    void beep() override;
    void log(const QString &line) override;
    void diagnostic(const QString &line) override;
    QString soxProgram() override;
    QVariant setting(const QString &key) override;
    void setSetting(const QString &key, const QVariant &value) override;

private:
    // Built without arguments, it takes the organization and application names set on
    // QApplication, so these must be set before this object is created.
    QSettings m_settings;
};
