// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedPlatform.h"

// Records what each dialog was given and, for the two choosers, takes one answer from the front of
// its script, so answers must be queued before the program asks.
std::optional<QString> ScriptedPlatform::chooseFolder(QWidget *, const QString &title)
{
    folderTitles << title;
    return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
}

std::optional<QStringList> ScriptedPlatform::chooseFiles(QWidget *, const QStringList &extensions)
{
    ++fileDialogs;
    offeredExtensions = extensions;
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

void ScriptedPlatform::alert(QWidget *, const QString &message, const QString &informative)
{
    alerts << Alert{message, informative};
}
