// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/OutputNaming.h"

#include <QCommandLineOption>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// What the command line asked for, in the same words as the window's controls.
struct CliOptions {
    QStringList inputs;
    QString outputFolder;
    QStringList inputOptions;
    QStringList outputOptions;
    QString outputTypeTitle;
    OutputNaming::Placement placement = OutputNaming::Placement::OutputFolder;
    OutputNaming::WhenTaken whenTaken = OutputNaming::WhenTaken::Rename;
    int jobs = 1;
    bool verbose = false;
    bool keepTags = true;
    // Names, tags and covers for portable players and car stereos.
    bool forDevices = false;
    // An album with a CUE sheet is cut into its tracks.
    bool splitCue = true;
    // Every output decoded in full before it takes its name.
    bool verify = false;
    // A program of a conversion that reads and writes nothing for this long is stopped and its
    // file fails.
    int stallSeconds = 60;
    bool dryRun = false;
    bool json = false;
    // Outputs named from their tags by this pattern, in the output folder; empty: by the input's
    // name.
    QString namePattern;
    // More inputs, one a line (or NUL-separated) from a file or "-" for standard input.
    QString filesFrom;
    bool nullSeparated = false;
    // Only the inputs that fall to shard number shard (1 to shards).
    int shard = 1;
    int shards = 1;
    // The output folder is kept in sync with the inputs by a manifest in it; inputs whose size
    // and time are as recorded are compared by their content too with checksum.
    bool sync = false;
    bool checksum = false;
    // A lossy input is copied as it is where the output type is lossy too.
    bool copyLossy = false;
    // Other files of each walked folder copied along, by their name patterns.
    QStringList alsoCopy;
    // ReplayGain tags, with albums made of the inputs of one folder or by their tags.
    bool replayGain = false;
    bool albumsByTags = false;
    // The integrated loudness every output is brought to, in LUFS.
    std::optional<double> normalizeTo;
};

// One option of the command line with what a shell may offer for its value. The parser and the
// completion scripts are made from one list of these, so that the two cannot part.
struct CliOption : QCommandLineOption {
    // Free text (or none, for an option without a value), a file, a folder, one of words, or
    // one of the words of the output type that --type names.
    enum class Value { Text, File, Folder, Words, WordsOfType };
    struct TypeWords {
        QString type;
        QStringList words;
    };
    CliOption(const QCommandLineOption &option, Value kind = Value::Text, QStringList choices = {},
              QList<TypeWords> choicesOfType = {})
        : QCommandLineOption(option), value(kind), words(std::move(choices)),
          wordsOfType(std::move(choicesOfType))
    {
    }
    Value value;
    QStringList words;
    QList<TypeWords> wordsOfType;
};

// Reads the arguments; on bad usage, nothing and the reason (for a usage line and exit 2).
// --help, --version and --completion print and exit 0 themselves.
struct ParsedOptions {
    std::optional<CliOptions> options;
    QString error;
};
// arguments: the program's words, its name first.
ParsedOptions parseOptions(const QStringList &arguments);
