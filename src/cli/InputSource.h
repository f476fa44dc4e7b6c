// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Where the command line's inputs come from besides its arguments.
namespace InputSource
{

// The names a file lists ("-": standard input), one a line or each ending in NUL, empty ones
// left out, each kept by its bytes; nothing when the file cannot be read.
std::optional<QStringList> readList(const QString &file, bool nullSeparated);

} // namespace InputSource
