// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlainReason.h"

#include <QCoreApplication>
#include <QList>

namespace PlainReason
{

QString of(const QString &detail)
{
    struct Rule {
        const char *words;
        const char *reason;
        // Where the words are the program's own (the verdict's), their translation counts too:
        // its context, and its text up to the first argument.
        const char *context = nullptr;
        const char *text = nullptr;
    };
    // The first rule whose words the detail holds (letter case aside) gives the reason.
    static const QList<Rule> rules{
        {"disk full", QT_TRANSLATE_NOOP("PlainReason", "Disk full"), "SystemTrouble", "disk full"},
        {"No space left", QT_TRANSLATE_NOOP("PlainReason", "Disk full")},
        {"No such file", QT_TRANSLATE_NOOP("PlainReason", "File not found")},
        {"Permission denied", QT_TRANSLATE_NOOP("PlainReason", "Not allowed to read or write")},
        {"LOST_SYNC", QT_TRANSLATE_NOOP("PlainReason", "Damaged or incomplete file")},
        {"premature EOF", QT_TRANSLATE_NOOP("PlainReason", "Damaged or incomplete file")},
        // ffmpeg's, for a decoded input (M4A, Opus, WMA…) that it cannot make sense of.
        {"Invalid data found", QT_TRANSLATE_NOOP("PlainReason", "Damaged or incomplete file")},
        {"output is ", QT_TRANSLATE_NOOP("PlainReason", "Damaged or incomplete file"), "Verdict",
         "output is %1 s of %2 s"},
        {"changed while it was converted",
         QT_TRANSLATE_NOOP("PlainReason", "The file changed while it was converted"), "Verdict",
         "the input file was changed while it was converted"},
        {"no handler for", QT_TRANSLATE_NOOP("PlainReason", "Not an audio file SoX can read")},
        {"can't determine type",
         QT_TRANSLATE_NOOP("PlainReason", "Not an audio file SoX can read")},
        {"header not found", QT_TRANSLATE_NOOP("PlainReason", "Not an audio file SoX can read")},
        {"can't open input file",
         QT_TRANSLATE_NOOP("PlainReason", "Not an audio file SoX can read")},
        {"Cancelled", QT_TRANSLATE_NOOP("PlainReason", "Cancelled"), "Verdict", "Cancelled"}};
    for (const Rule &rule : rules) {
        const QString translated = rule.context
                                       ? QCoreApplication::translate(rule.context, rule.text)
                                             .section(QLatin1Char('%'), 0, 0)
                                             .trimmed()
                                       : QString();
        if (detail.contains(QLatin1String(rule.words), Qt::CaseInsensitive) ||
            (!translated.isEmpty() && detail.contains(translated, Qt::CaseInsensitive)))
            return QCoreApplication::translate("PlainReason", rule.reason);
    }
    return {};
}

} // namespace PlainReason
