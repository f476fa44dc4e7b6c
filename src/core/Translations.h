// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

// Loads the program's texts, and Qt's own, in the language of the person's locale (LANG,
// LC_ALL, LC_MESSAGES); English stays where no catalogue matches.
namespace Translations
{

void install(QCoreApplication &app);

} // namespace Translations
