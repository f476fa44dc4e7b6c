// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/OutputNaming.h"

#include <QString>
#include <QStringList>
#include <optional>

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
};

// Reads the arguments; on bad usage, nothing and the reason (for a usage line and exit 2).
// --help and --version print and exit 0 themselves.
struct ParsedOptions {
    std::optional<CliOptions> options;
    QString error;
};
// arguments: the program's words, its name first.
ParsedOptions parseOptions(const QStringList &arguments);
