// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window program's --help and --version, answered on standard output without a display:
// from a terminal over ssh, and for help2man, which makes the manual page from them.
namespace WindowHelp
{

// Whether an argument before any "--" is -h, --help, --help-all, -v or --version.
bool asked(int argc, char **argv);
// Prints the help or the version and returns the exit status.
int answer(int argc, char **argv);

} // namespace WindowHelp
