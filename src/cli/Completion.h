// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

// The shells' completion scripts of batch-converter-cli, written from its option table: the
// options, the words their values take, files and folders where they take those.
namespace Completion
{

// The shells a script is made for: "bash", "zsh", "fish".
const QStringList &shells();
// The script for shell; empty for a shell not among them.
QString script(const QString &shell, const QList<CliOption> &options);

} // namespace Completion
