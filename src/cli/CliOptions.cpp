// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOptions.h"

#include "core/AudioFiles.h"
#include "core/OptionWords.h"
#include "core/Pipeline.h"
#include "core/Settings.h"
#include "core/TagNaming.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>

namespace
{

// The command line's texts, in the translation context of its own.
struct CliText {
    Q_DECLARE_TR_FUNCTIONS(CliOptions)
};

// The window's short name of a choice, where its label ends in one: "V2" of "Variable, high
// (V2)".
QString shortName(const OptionWords::Choice &choice)
{
    const QString label = QString::fromLatin1(choice.label);
    if (!label.endsWith(QLatin1Char(')')))
        return {};
    const qsizetype open = label.lastIndexOf(QLatin1Char('('));
    const QString name = label.mid(open + 1, label.size() - open - 2);
    static const QRegularExpression shortForm(QStringLiteral("^[A-Z][0-9]+$"));
    return shortForm.match(name).hasMatch() ? name : QString();
}

// The words a person may give for a table's choices: each word, and the window's short name in
// its place where it has one.
QStringList offeredWords(const QList<OptionWords::Choice> &table)
{
    QStringList offered;
    for (const OptionWords::Choice &choice : table)
        if (choice.word != OptionWords::noOption) {
            const QString name = shortName(choice);
            offered << (name.isEmpty() ? choice.word : name);
        }
    return offered;
}

// Turns word into the table's word for the same choice, or sets an error naming the option.
bool pick(const QList<OptionWords::Choice> &table, QString &word, const QString &option,
          QString &error)
{
    for (const OptionWords::Choice &choice : table)
        if (word != OptionWords::noOption &&
            (choice.word == word || shortName(choice).compare(word, Qt::CaseInsensitive) == 0)) {
            word = choice.word;
            return true;
        }
    const QStringList offered = offeredWords(table);
    error =
        offered.isEmpty()
            ? CliText::tr("--%1 has no choices for this output type").arg(option)
            : CliText::tr("--%1 takes one of: %2").arg(option, offered.join(QStringLiteral(", ")));
    return false;
}

// "K/N" with 1 <= K <= N.
bool readShard(const QString &text, int &shard, int &shards)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    bool first = false;
    bool second = false;
    if (parts.size() != 2)
        return false;
    shard = parts.at(0).toInt(&first);
    shards = parts.at(1).toInt(&second);
    return first && second && shards >= 1 && shard >= 1 && shard <= shards;
}

QString typeWord(const QString &value)
{
    return value.startsWith(QLatin1Char('.')) ? value.mid(1) : value;
}

} // namespace

ParsedOptions parseOptions(const QStringList &arguments)
{
    QStringList types;
    const auto installed = [](const QString &program) {
        return !QStandardPaths::findExecutable(program).isEmpty();
    };
    QStringList qualities;
    for (const QString &title : OptionWords::offeredOutputTypeTitles(installed)) {
        types << title.mid(1);
        if (const QStringList offered = offeredWords(OptionWords::qualityChoices(title));
            !offered.isEmpty())
            qualities << title.mid(1) + QStringLiteral(": ") + offered.join(QStringLiteral(" "));
    }
    // What a missing encoder or decoder would add, said where the types are listed.
    const QStringList missing = Pipeline::missingPrograms(installed);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        CliText::tr(
            "Converts audio files and folders (walked for audio files at any depth) with SoX, "
            "by the same rules as the Batch Converter window.\nOutput types: %1")
            .arg(types.join(QStringLiteral(" "))) +
        (missing.isEmpty() ? QString() : QLatin1Char('\n') + missing.join(QLatin1Char('\n'))));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("INPUT"), CliText::tr("Audio files and folders."),
                                 QStringLiteral("INPUT..."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    CliText::tr("The output folder (made if missing)."),
                                    QStringLiteral("FOLDER"));
    const QCommandLineOption type(QStringLiteral("type"),
                                  CliText::tr("Output type (default: wav)."),
                                  QStringLiteral("TYPE"), QStringLiteral("wav"));
    const QCommandLineOption encoding(QStringLiteral("encoding"), CliText::tr("Output encoding."),
                                      QStringLiteral("ENCODING"));
    const QCommandLineOption bits(QStringLiteral("bits"), CliText::tr("Output sample size."),
                                  QStringLiteral("BITS"));
    const QCommandLineOption rate(QStringLiteral("rate"), CliText::tr("Output sample rate."),
                                  QStringLiteral("RATE"));
    const QCommandLineOption inputType(QStringLiteral("input-type"), CliText::tr("Input type."),
                                       QStringLiteral("TYPE"));
    const QCommandLineOption inputEncoding(QStringLiteral("input-encoding"),
                                           CliText::tr("Input encoding."),
                                           QStringLiteral("ENCODING"));
    const QCommandLineOption inputBits(QStringLiteral("input-bits"),
                                       CliText::tr("Input sample size."), QStringLiteral("BITS"));
    const QCommandLineOption inputRate(QStringLiteral("input-rate"),
                                       CliText::tr("Input sample rate."), QStringLiteral("RATE"));
    const QCommandLineOption volume(QStringLiteral("volume"), CliText::tr("Volume factor."),
                                    QStringLiteral("FACTOR"));
    const QCommandLineOption channels(QStringLiteral("channels"),
                                      CliText::tr("Channels: 1, 2 or 4."), QStringLiteral("N"));
    const QCommandLineOption quality(
        QStringLiteral("quality"),
        CliText::tr("Quality for the type, one of (kbit/s or a variable level for MP3): %1.")
            .arg(qualities.join(QStringLiteral("; "))),
        QStringLiteral("Q"));
    const QCommandLineOption keep(
        QStringLiteral("keep-structure"),
        CliText::tr("Keep the folder structure below the output folder."));
    const QCommandLineOption names(
        QStringLiteral("names"),
        CliText::tr("Name outputs from their tags, in the output folder, by PATTERN (\"/\" makes "
                    "folders): %1.")
            .arg(TagNaming::fieldNames().join(QStringLiteral(" "))),
        QStringLiteral("PATTERN"));
    const QCommandLineOption beside(QStringLiteral("beside-input"),
                                    CliText::tr("Write each output next to its input."));
    const QCommandLineOption existing(
        QStringLiteral("existing"),
        CliText::tr("When an output name is taken: rename, skip or replace."),
        QStringLiteral("POLICY"), QStringLiteral("rename"));
    const QCommandLineOption noTags(QStringLiteral("no-tags"),
                                    CliText::tr("Do not copy tags and pictures to the outputs."));
    const QCommandLineOption forDevices(
        QStringLiteral("for-devices"),
        CliText::tr("For portable players and car stereos: names a FAT or exFAT card takes, MP3 "
                    "tags as ID3v2.3, covers of at most 600 px in JPEG, one value per tag field."));
    const QCommandLineOption noCue(
        QStringLiteral("no-cue"),
        CliText::tr("Convert an album with a CUE sheet (beside it or inside a FLAC) whole, not "
                    "cut into its tracks."));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  CliText::tr("Conversions at once (default: all cores)."),
                                  QStringLiteral("N"), QString::number(Settings::maxJobs()));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     CliText::tr("SoX's report of each file."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    CliText::tr("Print what would be done; convert nothing."));
    const QCommandLineOption verify(
        QStringLiteral("verify"),
        CliText::tr("Decode every output in full before it takes its name, not only where the disk "
                    "ran short or failed a write."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  CliText::tr("One JSON object per input, and a summary."));
    const QCommandLineOption filesFrom(
        QStringLiteral("files-from"),
        CliText::tr("Also convert the files and folders named in FILE, one a line (- for "
                    "standard input)."),
        QStringLiteral("FILE"));
    const QCommandLineOption null({QStringLiteral("0"), QStringLiteral("null")},
                                  CliText::tr("The names in --files-from end with NUL, as "
                                              "find -print0 writes them."));
    const QCommandLineOption shard(
        QStringLiteral("shard"),
        CliText::tr("Convert only shard K of N: N runs over the same inputs, on one machine or "
                    "many, share them out without overlap."),
        QStringLiteral("K/N"));
    parser.addOption(names);
    parser.addOptions({output,        type,      encoding,  bits,      rate,     inputType,
                       inputEncoding, inputBits, inputRate, volume,    channels, quality,
                       keep,          beside,    existing,  noTags,    jobs,     verbose,
                       dryRun,        json,      verify,    filesFrom, null,     shard,
                       forDevices,    noCue});
    ParsedOptions parsed;
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    CliOptions options;
    options.inputs = parser.positionalArguments();
    options.outputFolder = parser.value(output);
    options.keepTags = !parser.isSet(noTags);
    options.forDevices = parser.isSet(forDevices);
    options.splitCue = !parser.isSet(noCue);
    options.verify = parser.isSet(verify);
    options.filesFrom = parser.value(filesFrom);
    options.nullSeparated = parser.isSet(null);
    QString &error = parsed.error;
    if (options.inputs.isEmpty() && options.filesFrom.isEmpty()) {
        error = CliText::tr("no INPUT given");
        return parsed;
    }
    if (options.nullSeparated && options.filesFrom.isEmpty()) {
        error = CliText::tr("--null needs --files-from");
        return parsed;
    }
    if (parser.isSet(beside) && parser.isSet(output)) {
        error = CliText::tr("--beside-input and -o exclude each other");
        return parsed;
    }
    if (options.outputFolder.isEmpty() && !parser.isSet(beside)) {
        error = CliText::tr("no output folder given (-o FOLDER)");
        return parsed;
    }
    if (parser.isSet(shard) && !readShard(parser.value(shard), options.shard, options.shards)) {
        error = CliText::tr("--shard takes K/N, with K from 1 to N");
        return parsed;
    }
    const QString outputType = typeWord(parser.value(type));
    if (const QString program = Pipeline::encoderProgram(outputType);
        !program.isEmpty() && !installed(program)) {
        error = CliText::tr("--type %1 needs %2, which is not installed (package %3)")
                    .arg(outputType, program, Pipeline::packageOf(program));
        return parsed;
    }
    if (!types.contains(outputType)) {
        error = CliText::tr("--type takes one of: %1").arg(types.join(QStringLiteral(", ")));
        return parsed;
    }
    options.outputTypeTitle = QLatin1Char('.') + outputType;
    const auto word = [&](const QCommandLineOption &option, const QList<OptionWords::Choice> &table,
                          QString &into) {
        into = OptionWords::noOption;
        if (!parser.isSet(option))
            return true;
        into = parser.value(option);
        return pick(table, into, option.names().constFirst(), error);
    };
    OptionWords::InputChoices in;
    in.type =
        parser.isSet(inputType) ? typeWord(parser.value(inputType)) : OptionWords::noInputType;
    if (parser.isSet(inputType) && !AudioFiles::audioFileExtensions().contains(in.type)) {
        error = CliText::tr("--input-type: SoX reads no type named %1").arg(in.type);
        return parsed;
    }
    OptionWords::OutputChoices out;
    out.type = options.outputTypeTitle;
    if (!word(inputEncoding, OptionWords::encodingChoices(), in.encoding) ||
        !word(inputBits, OptionWords::sizeChoices(), in.size) ||
        !word(encoding, OptionWords::encodingChoices(), out.encoding) ||
        !word(bits, OptionWords::sizeChoices(), out.size) ||
        !word(channels, OptionWords::channelChoices(), out.channels) ||
        !word(quality, OptionWords::qualityChoices(options.outputTypeTitle), out.quality))
        return parsed;
    in.volume = parser.value(volume);
    if (!in.volume.isEmpty() && !OptionWords::isVolume(in.volume)) {
        error = CliText::tr("--volume takes a finite number");
        return parsed;
    }
    for (const auto &[option, enabled, value] : {std::tuple{&inputRate, &in.rateEnabled, &in.rate},
                                                 std::tuple{&rate, &out.rateEnabled, &out.rate}}) {
        *enabled = parser.isSet(*option);
        *value = parser.value(*option);
        if (*enabled && !OptionWords::isSampleRate(*value)) {
            error =
                CliText::tr("--%1 takes a positive number up to 768000, optionally followed by k")
                    .arg(option->names().constFirst());
            return parsed;
        }
    }
    options.inputOptions = OptionWords::inputOptions(in);
    options.outputOptions = OptionWords::outputOptions(out);
    if (parser.isSet(keep) && parser.isSet(beside)) {
        error = CliText::tr("--keep-structure and --beside-input exclude each other");
        return parsed;
    }
    if (parser.isSet(names)) {
        if (parser.isSet(keep) || parser.isSet(beside)) {
            error = CliText::tr("--names excludes --keep-structure and --beside-input");
            return parsed;
        }
        options.namePattern = parser.value(names);
        if (const QString problem = TagNaming::patternProblem(options.namePattern);
            !problem.isEmpty()) {
            error = QStringLiteral("--names: ") + problem;
            return parsed;
        }
    }
    options.placement = parser.isSet(keep)     ? OutputNaming::Placement::KeepStructure
                        : parser.isSet(beside) ? OutputNaming::Placement::BesideInput
                                               : OutputNaming::Placement::OutputFolder;
    const QString policy = parser.value(existing);
    if (policy == QLatin1String("rename"))
        options.whenTaken = OutputNaming::WhenTaken::Rename;
    else if (policy == QLatin1String("skip"))
        options.whenTaken = OutputNaming::WhenTaken::Skip;
    else if (policy == QLatin1String("replace"))
        options.whenTaken = OutputNaming::WhenTaken::Replace;
    else {
        error = CliText::tr("--existing takes rename, skip or replace");
        return parsed;
    }
    bool number = false;
    options.jobs = parser.value(jobs).toInt(&number);
    if (!number || options.jobs < 1) {
        error = CliText::tr("--jobs takes a positive number");
        return parsed;
    }
    options.verbose = parser.isSet(verbose);
    options.dryRun = parser.isSet(dryRun);
    options.json = parser.isSet(json);
    parsed.options = options;
    return parsed;
}
