// SPDX-License-Identifier: GPL-3.0-or-later
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Translations
{

void install(QCoreApplication &app)
{
    const QLocale locale;
    // Built into the program by qt_add_translations. English plurals ("1 file", "2 files") come
    // from a catalogue of their own, beneath the locale's, so that every language falls back on
    // them.
    auto *plurals = new QTranslator(&app);
    if (plurals->load(QStringLiteral("batch-converter_en"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(plurals);
    auto *own = new QTranslator(&app);
    if (own->load(locale, QStringLiteral("batch-converter"), QStringLiteral("_"),
                  QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(own);
    // Qt's own texts: the buttons of its dialogs.
    auto *qt = new QTranslator(&app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

} // namespace Translations
