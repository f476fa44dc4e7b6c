// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Dialogs.h"
#include "core/Platform.h"
#include "core/Settings.h"

#include <QList>
#include <QMap>

// A machine and a person scripted for a headless test: dialogs answer from a script, and what
// the program showed, logged and stored is recorded.
class ScriptedPlatform : public Platform, public Dialogs
{
public:
    struct Alert {
        QString message;
        QString informative;
    };

    // Answers for the next dialogs, in order; an exhausted script answers "cancelled".
    QList<std::optional<QString>> folderAnswers;
    QList<std::optional<QStringList>> fileAnswers;
    QStringList folderTitles;
    QStringList offeredExtensions;
    int fileDialogs = 0;

    QList<Alert> alerts;
    // Answers for the next questions, in order; an exhausted script answers Cancel.
    QList<bool> confirmAnswers;
    QList<Alert> questions;
    // The two answers of each question, as the buttons say them.
    QList<QStringList> answersOffered;
    QStringList openedFolders;
    bool fileManagerPresent = true;
    int beeps = 0;
    QStringList notices;
    QStringList logLines;
    QStringList diagnostics;
    QString soxPath = QStringLiteral("/usr/bin/sox");
    int soxLookups = 0;
    // Tags off: most tests convert with the fake sox, whose files hold neither audio nor tags.
    // The tests of tags turn them on.
    QMap<QString, QVariant> settings{{Settings::keepTagsKey, false}};
    bool settingsWritable = true;

    std::optional<QString> chooseFolder(QWidget *parent, const QString &title) override;
    std::optional<QStringList> chooseFiles(QWidget *parent, const QStringList &extensions) override;
    void alert(QWidget *parent, const QString &message, const QString &informative) override;
    bool confirm(QWidget *, const QString &message, const QString &informative,
                 const QString &accept, const QString &reject = {}) override
    {
        questions << Alert{message, informative};
        answersOffered << QStringList{accept, reject};
        return !confirmAnswers.isEmpty() && confirmAnswers.takeFirst();
    }
    bool openFolder(const QString &folder) override
    {
        openedFolders << folder;
        return fileManagerPresent;
    }
    void beep() override { ++beeps; }
    void notifyFinished(QWidget *, const QString &summary) override { notices << summary; }
    void log(const QString &line) override { logLines << line; }
    void diagnostic(const QString &line) override { diagnostics << line; }
    QString soxProgram() override
    {
        ++soxLookups;
        return soxPath;
    }
    QString workerPath = QStringLiteral(BATCH_CONVERTER_WORKER);
    QString workerProgram() override { return workerPath; }
    // Decoders and encoders by name, in place of those on PATH; an empty path is one missing.
    QMap<QString, QString> helperPaths;
    QString helperProgram(const QString &name) override
    {
        return helperPaths.contains(name) ? helperPaths.value(name) : Platform::helperProgram(name);
    }
    QVariant setting(const QString &key) override { return settings.value(key); }
    bool setSetting(const QString &key, const QVariant &value) override
    {
        if (settingsWritable)
            settings.insert(key, value);
        return settingsWritable;
    }
};
