// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Errors that say the machine ran short, not that a file or a program is wrong: too many open
// files (for the program, or on the whole system), no more processes, no memory, no room on the
// disk or within the quota. Said in plain words wherever they stop a file, from whichever stage.
namespace SystemTrouble
{

// Plain words for such an errno; empty for any other.
QString words(int errnum);
// Plain words for the shortage a message names in the C library's words ("Too many open
// files", in the program's language or in English); empty when it names none.
QString wordsIn(const QString &message);

} // namespace SystemTrouble
