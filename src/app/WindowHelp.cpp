// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowHelp.h"

#include "core/Translations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstring>

namespace WindowHelp
{

bool asked(int argc, char **argv)
{
    // Starts past the program's name and stops at "--", so a file called -h can still be given
    // after it. Words are compared whole: "-hv" does not match.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        for (const char *word : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], word) == 0)
                return true;
    return false;
}

int answer(int argc, char **argv)
{
    // Unlike QApplication, this loads no platform plugin, so it runs without a display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("batch-converter"));
    QCoreApplication::setApplicationName(QStringLiteral("batch-converter"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BATCH_CONVERTER_VERSION));
    // Installed before the parser's texts are set, since translate() looks each one up at the
    // moment it is called.
    Translations::install(app);
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "WindowHelp",
        "Collects audio files and folders (walked for audio files at any depth) in a list and "
        "converts them with SoX, several at once, keeping tags and cover pictures. Files and "
        "folders given are added to the list; each start opens a window of its own. "
        "batch-converter-cli does the same from a terminal."));
    // This and the version option accept the words that asked() looks for; a word added there
    // alone would end in the parser's unknown-option error.
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QCoreApplication::translate("WindowHelp", "Audio files and folders to add to the list."),
        QStringLiteral("[FILE|FOLDER...]"));
    // Help and version end the program here; anything else it does not know is said so.
    parser.process(app);
    return 0;
}

} // namespace WindowHelp
