// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemTrouble.h"

#include <QCoreApplication>
#include <QList>
#include <cerrno>
#include <cstring>

namespace SystemTrouble
{

namespace
{

struct Shortage {
    int errnum;
    // The C library's English words, which programs print whatever the language.
    const char *english;
    // Kept as untranslated source text: QT_TRANSLATE_NOOP only marks it for the translation tools,
    // and translated() looks it up.
    const char *plain;
};

// ENFILE before EMFILE: the words of the one hold those of the other.
const QList<Shortage> &shortages()
{
    static const QList<Shortage> table{
        {ENFILE, "Too many open files in system",
         QT_TRANSLATE_NOOP("SystemTrouble", "too many files are open on this system")},
        {EMFILE, "Too many open files",
         QT_TRANSLATE_NOOP("SystemTrouble",
                           "too many open files: the program's limit of open files is too low")},
        {EAGAIN, "Resource temporarily unavailable",
         QT_TRANSLATE_NOOP("SystemTrouble", "the system allows no more processes")},
        {ENOMEM, "Cannot allocate memory", QT_TRANSLATE_NOOP("SystemTrouble", "out of memory")},
        {ENOSPC, "No space left on device", QT_TRANSLATE_NOOP("SystemTrouble", "disk full")},
        {EDQUOT, "Disk quota exceeded",
         QT_TRANSLATE_NOOP("SystemTrouble", "the disk quota is used up")}};
    return table;
}

QString translated(const Shortage &shortage)
{
    // Looked up at each call, so the words follow the translator installed by then although the
    // table is built only once. The context must stay the one the table's entries are marked with,
    // or no translation is found.
    return QCoreApplication::translate("SystemTrouble", shortage.plain);
}

} // namespace

QString words(int errnum)
{
    // Compares numbers alone, so the order of the rows does not matter here, unlike in wordsIn().
    for (const Shortage &shortage : shortages())
        if (shortage.errnum == errnum)
            return translated(shortage);
    return {};
}

QString wordsIn(const QString &message)
{
    // Each row is tried in English and in strerror()'s words, which follow this process's locale,
    // because the message may come from a program that prints either. The first matching row wins.
    for (const Shortage &shortage : shortages())
        if (message.contains(QLatin1String(shortage.english), Qt::CaseInsensitive) ||
            message.contains(QString::fromLocal8Bit(std::strerror(shortage.errnum)),
                             Qt::CaseInsensitive))
            return translated(shortage);
    return {};
}

} // namespace SystemTrouble
