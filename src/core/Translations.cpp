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
    // Built into the program by qt_add_translations.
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
