// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOptions.h"

#include "Completion.h"
#include "core/AudioFiles.h"
#include "core/LossyTypes.h"
#include "core/Loudness.h"
#include "core/OptionWords.h"
#include "core/Pipeline.h"
#include "core/Settings.h"
#include "core/TagNaming.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

namespace
{

// The command line's texts, in the translation context of its own.
struct CliText {
    // Gives this plain struct a static tr(), which the free functions here need because they
    // belong to no QObject. The context name is the macro's argument, not the struct's name, so
    // renaming the struct leaves the translations in place.
    Q_DECLARE_TR_FUNCTIONS(CliOptions)
};

// The window's short name of a choice, where its label ends in one: "V2" of "Variable, high
// (V2)".
QString shortName(const OptionWords::Choice &choice)
{
    const QString label = QString::fromLatin1(choice.label);
    if (!label.endsWith(QLatin1Char(')')))
        return {};
    // The last bracket counts, in case a label has several. In "Variable, high (V2)" it is at 15
    // of 19 characters, so the name is the 19 - 15 - 2 = 2 characters from 16 on: "V2", with both
    // brackets dropped.
    const qsizetype open = label.lastIndexOf(QLatin1Char('('));
    const QString name = label.mid(open + 1, label.size() - open - 2);
    // One capital letter and digits, nothing else: a label that ends in an ordinary remark in
    // brackets has no short name, and its choice is offered by the table's own word.
    static const QRegularExpression shortForm(QStringLiteral("^[A-Z][0-9]+$"));
    return shortForm.match(name).hasMatch() ? name : QString();
}

// The words a person may give for a table's choices: each word, and the window's short name in
// its place where it has one.
QStringList offeredWords(const QList<OptionWords::Choice> &table)
{
    QStringList offered;
    // The entry that stands for no option is left out: a person says that by not giving the option
    // at all. A table with only that entry gives an empty list, which callers test for.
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
    // The table's own word must match exactly, while the short name matches in either letter case,
    // so "v2" finds the choice labelled V2. The word for no option is turned away even where the
    // table has it, in step with what offeredWords lists.
    for (const OptionWords::Choice &choice : table)
        if (word != OptionWords::noOption &&
            (choice.word == word || shortName(choice).compare(word, Qt::CaseInsensitive) == 0)) {
            // What was typed is replaced by the table's spelling, so the code that builds the
            // options meets one word for each choice, however it was given.
            word = choice.word;
            return true;
        }
    // The table may have been narrowed to the output type, so nothing may be left to offer; that
    // gets a message of its own instead of an empty list of words.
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
    // "2/4" gives two parts, shard 2 of 4. "2" gives one part and "1/2/3" three, and both are
    // turned down before any number is read.
    const QStringList parts = text.split(QLatin1Char('/'));
    bool first = false;
    bool second = false;
    if (parts.size() != 2)
        return false;
    shard = parts.at(0).toInt(&first);
    shards = parts.at(1).toInt(&second);
    // Counting starts at 1, so "0/4" and "5/4" both fail, as does a part that is not a whole
    // number. The two results have been written by then even on failure; the caller must not use
    // them when this returns false.
    return first && second && shards >= 1 && shard >= 1 && shard <= shards;
}

// Lets a type be given as "flac" or ".flac". One leading dot is dropped, to match the type lists,
// which are kept without it.
QString typeWord(const QString &value)
{
    return value.startsWith(QLatin1Char('.')) ? value.mid(1) : value;
}

} // namespace

// Reads the arguments in stages: declare every option, parse, answer the requests that only print,
// then check values and combinations. The first problem found is put in the result's error and
// ends the reading, so the order of the checks decides which message a person sees. Help, version
// and a completion script end the process from in here.
ParsedOptions parseOptions(const QStringList &arguments)
{
    QStringList types;
    // Looks on the PATH each time it is called. The list of types, the note on missing programs
    // and the later check of the encoder share it, so that they agree on what is there.
    const auto installed = [](const QString &program) {
        return !QStandardPaths::findExecutable(program).isEmpty();
    };
    QStringList qualities;
    for (const QString &title : OptionWords::offeredOutputTypeTitles(installed)) {
        // Titles carry a leading dot (".wav"), which is cut for showing and for comparing with
        // what was typed; it is put back once the type has been checked.
        types << title.mid(1);
        if (const QStringList offered = offeredWords(OptionWords::qualityChoices(title));
            !offered.isEmpty())
            qualities << title.mid(1) + QStringLiteral(": ") + offered.join(QStringLiteral(" "));
    }
    // A shell is offered every type, whatever is installed: the type's missing program is
    // named when it is chosen.
    QStringList everyType;
    QList<CliOption::TypeWords> qualityWords;
    for (const QString &title :
         OptionWords::offeredOutputTypeTitles([](const QString &) { return true; })) {
        // Kept apart from the types above: this list goes to the completion script alone, while
        // the help text and the check of --type use the installed ones.
        everyType << title.mid(1);
        if (const QStringList offered = offeredWords(OptionWords::qualityChoices(title));
            !offered.isEmpty())
            qualityWords.append({title.mid(1), offered});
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
    const CliOption help = parser.addHelpOption();
    const CliOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("INPUT"), CliText::tr("Audio files and folders."),
                                 QStringLiteral("INPUT..."));
    using Value = CliOption::Value;
    const CliOption output(QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                                              CliText::tr("The output folder (made if missing)."),
                                              QStringLiteral("FOLDER")),
                           Value::Folder);
    // The default goes through the same checks as a typed value, as value() returns it when the
    // option is absent.
    const CliOption type(QCommandLineOption(QStringLiteral("type"),
                                            CliText::tr("Output type (default: wav)."),
                                            QStringLiteral("TYPE"), QStringLiteral("wav")),
                         Value::Words, everyType);
    // The whole tables, for completion, which does not narrow them by type. For the output options
    // the checks below use the tables of the chosen type, so a word offered by the shell may still
    // be refused there.
    const QStringList encodings = offeredWords(OptionWords::encodingChoices());
    const QStringList sizes = offeredWords(OptionWords::sizeChoices());
    const CliOption encoding(QCommandLineOption(QStringLiteral("encoding"),
                                                CliText::tr("Output encoding."),
                                                QStringLiteral("ENCODING")),
                             Value::Words, encodings);
    const CliOption bits(QCommandLineOption(QStringLiteral("bits"),
                                            CliText::tr("Output sample size."),
                                            QStringLiteral("BITS")),
                         Value::Words, sizes);
    const CliOption rate(QCommandLineOption(
        QStringLiteral("rate"), CliText::tr("Output sample rate."), QStringLiteral("RATE")));
    const CliOption inputType(QCommandLineOption(QStringLiteral("input-type"),
                                                 CliText::tr("Input type."),
                                                 QStringLiteral("TYPE")),
                              Value::Words, AudioFiles::audioFileExtensions());
    const CliOption inputEncoding(QCommandLineOption(QStringLiteral("input-encoding"),
                                                     CliText::tr("Input encoding."),
                                                     QStringLiteral("ENCODING")),
                                  Value::Words, encodings);
    const CliOption inputBits(QCommandLineOption(QStringLiteral("input-bits"),
                                                 CliText::tr("Input sample size."),
                                                 QStringLiteral("BITS")),
                              Value::Words, sizes);
    const CliOption inputRate(QCommandLineOption(
        QStringLiteral("input-rate"), CliText::tr("Input sample rate."), QStringLiteral("RATE")));
    const CliOption volume(QCommandLineOption(
        QStringLiteral("volume"), CliText::tr("Volume factor."), QStringLiteral("FACTOR")));
    const CliOption channels(QCommandLineOption(QStringLiteral("channels"),
                                                CliText::tr("Channels: 1, 2 or 4."),
                                                QStringLiteral("N")),
                             Value::Words, offeredWords(OptionWords::channelChoices()));
    // The words depend on --type, so the plain list stays empty and completion gets a list for
    // each type instead. The help text names only the types that can be made with what is
    // installed.
    const CliOption quality(
        QCommandLineOption(
            QStringLiteral("quality"),
            CliText::tr("Quality for the type, one of (kbit/s or a variable level for MP3): %1.")
                .arg(qualities.join(QStringLiteral("; "))),
            QStringLiteral("Q")),
        Value::WordsOfType, {}, qualityWords);
    const CliOption keep(
        QCommandLineOption(QStringLiteral("keep-structure"),
                           CliText::tr("Keep the folder structure below the output folder.")));
    const CliOption names(QCommandLineOption(
        QStringLiteral("names"),
        CliText::tr("Name outputs from their tags, in the output folder, by PATTERN (\"/\" makes "
                    "folders): %1.")
            .arg(TagNaming::fieldNames().join(QStringLiteral(" "))),
        QStringLiteral("PATTERN")));
    const CliOption beside(QCommandLineOption(QStringLiteral("beside-input"),
                                              CliText::tr("Write each output next to its input.")));
    // Because of the default, value() says "rename" even when the option was not given; a check
    // that must tell the two apart has to ask isSet() as well.
    const CliOption existing(
        QCommandLineOption(
            QStringLiteral("existing"),
            CliText::tr("When an output name is taken: rename, skip or replace; sync is --sync."),
            QStringLiteral("POLICY"), QStringLiteral("rename")),
        Value::Words, offeredWords(OptionWords::whenTakenChoices()));
    const CliOption noTags(QCommandLineOption(
        QStringLiteral("no-tags"), CliText::tr("Do not copy tags and pictures to the outputs.")));
    const CliOption forDevices(QCommandLineOption(
        QStringLiteral("for-devices"),
        CliText::tr(
            "For portable players and car stereos: names a FAT or exFAT card takes, MP3 "
            "tags as ID3v2.3, covers of at most 600 px in JPEG, one value per tag field.")));
    const CliOption noCue(QCommandLineOption(
        QStringLiteral("no-cue"),
        CliText::tr("Convert an album with a CUE sheet (beside it or inside a FLAC) whole, not "
                    "cut into its tracks.")));
    // Defaults are kept as text, so the number of jobs is written out here and read back below by
    // the same code that reads a typed one.
    const CliOption jobs(QCommandLineOption(
        QStringLiteral("jobs"), CliText::tr("Conversions at once (default: all cores)."),
        QStringLiteral("N"), QString::number(Settings::maxJobs())));
    const CliOption verbose(
        QCommandLineOption(QStringLiteral("verbose"), CliText::tr("SoX's report of each file.")));
    const CliOption dryRun(QCommandLineOption(
        QStringLiteral("dry-run"), CliText::tr("Print what would be done; convert nothing.")));
    const CliOption verify(QCommandLineOption(
        QStringLiteral("verify"),
        CliText::tr("Decode every output in full before it takes its name, not only where the disk "
                    "ran short or failed a write.")));
    const CliOption stallLimit(QCommandLineOption(
        QStringLiteral("stall-limit"),
        CliText::tr("Stop a conversion whose programs read and write nothing for S seconds, and "
                    "fail its file (default: 60)."),
        QStringLiteral("S"), QStringLiteral("60")));
    const CliOption json(QCommandLineOption(
        QStringLiteral("json"), CliText::tr("One JSON object per input, and a summary.")));
    const CliOption filesFrom(
        QCommandLineOption(QStringLiteral("files-from"),
                           CliText::tr("Also convert the files and folders named in FILE, one a "
                                       "line (- for standard input)."),
                           QStringLiteral("FILE")),
        Value::File);
    const CliOption null(QCommandLineOption({QStringLiteral("0"), QStringLiteral("null")},
                                            CliText::tr("The names in --files-from end with NUL, "
                                                        "as find -print0 writes them.")));
    const CliOption shard(QCommandLineOption(
        QStringLiteral("shard"),
        CliText::tr("Convert only shard K of N: N runs over the same inputs, on one machine or "
                    "many, share them out without overlap."),
        QStringLiteral("K/N")));
    const CliOption sync(QCommandLineOption(
        QStringLiteral("sync"),
        CliText::tr("Keep the output folder a copy of the inputs: convert what is new or "
                    "changed, leave what is unchanged, remove the outputs of inputs that are "
                    "gone (a manifest in the folder says what it made).")));
    const CliOption checksum(QCommandLineOption(
        QStringLiteral("checksum"),
        CliText::tr("With --sync, also compare the content of inputs whose size and time are "
                    "as recorded.")));
    const CliOption copyLossy(QCommandLineOption(
        QStringLiteral("copy-lossy"),
        CliText::tr("Copy a lossy input (MP3, Ogg Vorbis, Opus, AAC, WMA) as it is where the "
                    "output type is lossy too.")));
    const CliOption alsoCopy(QCommandLineOption(
        QStringLiteral("also-copy"),
        CliText::tr("Also copy the other files of each input's folder whose names match GLOB "
                    "(cover.jpg, *.cue; letter case aside); may be given more than once."),
        QStringLiteral("GLOB")));
    const CliOption replayGain(QCommandLineOption(
        QStringLiteral("replaygain"),
        CliText::tr("Write ReplayGain tags: each output's track gain and peak, measured from the "
                    "samples it was converted to, and its album's (R128_TRACK_GAIN and "
                    "R128_ALBUM_GAIN in Opus).")));
    // As the default makes "folder" the value in any case, the need for --replaygain is checked
    // only when the option was really given.
    const CliOption albumBy(
        QCommandLineOption(QStringLiteral("album-by"),
                           CliText::tr("What makes an album for --replaygain: folder (the inputs "
                                       "of one folder, the default) or tag (the same album and "
                                       "album artist tags)."),
                           QStringLiteral("WHAT"), QStringLiteral("folder")),
        Value::Words, {QStringLiteral("folder"), QStringLiteral("tag")});
    const CliOption normalize(QCommandLineOption(
        QStringLiteral("normalize"),
        CliText::tr("Bring each output to LUFS integrated loudness (%1 to %2), its true peak at "
                    "most %3 dBTP, measured in a pass before the conversion.")
            .arg(Loudness::lowestTarget)
            .arg(Loudness::highestTarget)
            .arg(Loudness::truePeakCeiling),
        QStringLiteral("LUFS")));
    const CliOption completion(
        QCommandLineOption(QStringLiteral("completion"),
                           CliText::tr("Print the completion script of SHELL (%1) and exit.")
                               .arg(Completion::shells().join(QStringLiteral(", "))),
                           QStringLiteral("SHELL")),
        Value::Words, Completion::shells());
    // Help and version must stay the first two, because the loop below skips exactly two entries.
    // A new option has to be added here too: this list is what makes the parser know it and what
    // the completion script is written from.
    const QList<CliOption> all{
        help,      version,       names,      output,     type,     encoding,  bits,     rate,
        inputType, inputEncoding, inputBits,  inputRate,  volume,   channels,  quality,  keep,
        beside,    existing,      noTags,     jobs,       verbose,  dryRun,    json,     verify,
        filesFrom, null,          shard,      sync,       checksum, copyLossy, alsoCopy, replayGain,
        albumBy,   normalize,     stallLimit, forDevices, noCue,    completion};
    // The help options are in the parser already.
    for (const CliOption &option : all.mid(2))
        parser.addOption(option);
    ParsedOptions parsed;
    // parse() is used, not process(), so that an unknown option or a missing value comes back to
    // the caller as an error instead of ending the program. In return, help and version must be
    // answered by hand.
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    // Neither this call nor showVersion() returns. Both come before the checks of the inputs, so
    // that --help alone is not answered with a complaint about a missing INPUT.
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    if (parser.isSet(completion)) {
        // The script is made from the same list the parser was given, help and version included.
        // An empty script is taken to mean that the shell is not one of those known.
        const QString script = Completion::script(parser.value(completion), all);
        if (script.isEmpty()) {
            parsed.error = CliText::tr("--completion takes one of: %1")
                               .arg(Completion::shells().join(QStringLiteral(", ")));
            return parsed;
        }
        std::fputs(script.toUtf8().constData(), stdout);
        // The normal exit, which flushes standard output, so the script is written in full
        // although no event loop ever starts.
        std::exit(0);
    }

    // Filled step by step and handed over only at the very end, so a caller never gets half-read
    // options along with an error.
    CliOptions options;
    options.inputs = parser.positionalArguments();
    options.outputFolder = parser.value(output);
    options.keepTags = !parser.isSet(noTags);
    options.forDevices = parser.isSet(forDevices);
    options.splitCue = !parser.isSet(noCue);
    options.verify = parser.isSet(verify);
    options.filesFrom = parser.value(filesFrom);
    options.nullSeparated = parser.isSet(null);
    // A reference, so that each message set below, also by the word lambda, lands in the result
    // that is returned.
    QString &error = parsed.error;
    // Either source is enough: a run may take all its inputs from a list and name none itself.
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
    // Tests the value, not whether the option was given, so that -o with an empty variable from a
    // script is refused here as well.
    if (options.outputFolder.isEmpty() && !parser.isSet(beside)) {
        error = CliText::tr("no output folder given (-o FOLDER)");
        return parsed;
    }
    // Without --shard the reader is not called and both numbers keep their defaults; the batch
    // shares nothing out when the count is 1 or less.
    if (parser.isSet(shard) && !readShard(parser.value(shard), options.shard, options.shards)) {
        error = CliText::tr("--shard takes K/N, with K from 1 to N");
        return parsed;
    }
    const QString outputType = typeWord(parser.value(type));
    // Must come before the check against the list: types whose program is missing are not in it,
    // and would otherwise be called unknown instead of naming the program and package to install.
    // A type with no encoder program of its own passes straight on.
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
    // Reads one option that takes a word from a table. An option not given counts as success and
    // leaves the word for no option; a given one is checked and respelled by pick, whose error
    // names the option by its first name.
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
    // The chain stops at the first word that fails, so its message is the one reported. The output
    // tables are chosen by type, which is why the type had to be settled first; the input tables,
    // like the one for channels, do not depend on it.
    if (!word(inputEncoding, OptionWords::encodingChoices(), in.encoding) ||
        !word(inputBits, OptionWords::sizeChoices(), in.size) ||
        !word(encoding, OptionWords::outputEncodingChoices(options.outputTypeTitle),
              out.encoding) ||
        !word(bits, OptionWords::outputSizeChoices(options.outputTypeTitle), out.size) ||
        !word(channels, OptionWords::channelChoices(), out.channels) ||
        !word(quality, OptionWords::qualityChoices(options.outputTypeTitle), out.quality))
        return parsed;
    // There is no default, so an absent option reads as empty text and skips the check.
    in.volume = parser.value(volume);
    if (!in.volume.isEmpty() && !OptionWords::isVolume(in.volume)) {
        error = CliText::tr("--volume takes a finite number");
        return parsed;
    }
    // Both rates follow the same rule, so one loop serves them. The tuples hold pointers, through
    // which the results are written into in and out, and the option itself supplies the name for
    // the message.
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
    // Only now that each word and number has passed are they turned into the option lists the
    // batch is given.
    options.inputOptions = OptionWords::inputOptions(in);
    options.outputOptions = OptionWords::outputOptions(out);
    if (parser.isSet(keep) && parser.isSet(beside)) {
        error = CliText::tr("--keep-structure and --beside-input exclude each other");
        return parsed;
    }
    if (parser.isSet(names)) {
        // The batch names outputs from tags whenever there is a pattern, whatever the placement
        // says. Accepting either option beside it would mean silently ignoring that option.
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
    // With --names this stays at the output folder, and the batch switches to naming from tags by
    // the pattern. Beside the input, no folder can have been given, as that pair was refused
    // above.
    options.placement = parser.isSet(keep)     ? OutputNaming::Placement::KeepStructure
                        : parser.isSet(beside) ? OutputNaming::Placement::BesideInput
                                               : OutputNaming::Placement::OutputFolder;
    // "sync" is let through without setting a policy for taken names; it is turned into the sync
    // flag further down.
    const QString policy = parser.value(existing);
    if (policy == QLatin1String("rename"))
        options.whenTaken = OutputNaming::WhenTaken::Rename;
    else if (policy == QLatin1String("skip"))
        options.whenTaken = OutputNaming::WhenTaken::Skip;
    else if (policy == QLatin1String("replace"))
        options.whenTaken = OutputNaming::WhenTaken::Replace;
    else if (policy != QLatin1String("sync")) {
        error = CliText::tr("--existing takes rename, skip, replace or sync");
        return parsed;
    }
    bool number = false;
    // A failed toInt gives 0 and clears the flag. The flag tells text that is no number, the
    // comparison a 0 or a negative one.
    options.jobs = parser.value(jobs).toInt(&number);
    if (!number || options.jobs < 1) {
        error = CliText::tr("--jobs takes a positive number");
        return parsed;
    }
    options.stallSeconds = parser.value(stallLimit).toInt(&number);
    // Both ends are allowed; the upper one is a full day, 24 × 3600 seconds.
    if (!number || options.stallSeconds < 1 || options.stallSeconds > 86400) {
        error = CliText::tr("--stall-limit takes a number of seconds from 1 to 86400");
        return parsed;
    }
    options.replayGain = parser.isSet(replayGain);
    if (parser.isSet(albumBy)) {
        const QString grouping = parser.value(albumBy);
        if (grouping != QLatin1String("folder") && grouping != QLatin1String("tag")) {
            error = CliText::tr("--album-by takes folder or tag");
            return parsed;
        }
        if (!options.replayGain) {
            error = CliText::tr("--album-by needs --replaygain");
            return parsed;
        }
        // Without --album-by this line is not reached, and the option keeps its default.
        options.albumsByTags = grouping == QLatin1String("tag");
    }
    if (parser.isSet(normalize)) {
        bool read = false;
        // The whole text must be a number: "-14" is read, "-14 LUFS" is not. The two limits
        // themselves are accepted.
        const double target = parser.value(normalize).toDouble(&read);
        if (!read || target < Loudness::lowestTarget || target > Loudness::highestTarget) {
            error = CliText::tr("--normalize takes a loudness from %1 to %2 (LUFS)")
                        .arg(Loudness::lowestTarget)
                        .arg(Loudness::highestTarget);
            return parsed;
        }
        options.normalizeTo = target;
    }
    // The window's choice is one of "If the file exists"; here it may be said either way.
    options.sync = parser.isSet(sync) || policy == QLatin1String("sync");
    options.checksum = parser.isSet(checksum);
    // The manifest and the removals belong to one output folder, and beside the inputs there is
    // none. Both ways of asking for a sync are covered, as the flag was joined just above.
    if (options.sync && parser.isSet(beside)) {
        error = CliText::tr("--sync keeps an output folder: it excludes --beside-input");
        return parsed;
    }
    // isSet() is needed because the policy reads "rename" by default, which would make a plain
    // --sync refuse itself. Giving --sync together with --existing sync says the same thing twice
    // and is accepted.
    if (parser.isSet(sync) && parser.isSet(existing) && policy != QLatin1String("sync")) {
        error = CliText::tr("--sync decides what is made again by itself: it excludes --existing");
        return parsed;
    }
    // Album gains are written into outputs after they are placed, and an album's gain changes
    // with any of its tracks: a sync would take the written outputs for changed by the user.
    if (options.sync && options.replayGain) {
        error = CliText::tr("--sync keeps outputs as they were made: it excludes --replaygain");
        return parsed;
    }
    // Has to follow the joining of the two spellings, so that --existing sync with --checksum is
    // accepted too.
    if (options.checksum && !options.sync) {
        error = CliText::tr("--checksum needs --sync");
        return parsed;
    }
    options.copyLossy = parser.isSet(copyLossy);
    // values() gathers every use of the option in the order given; value() would keep only the
    // last. Without the option the list is empty and the loop below does nothing.
    options.alsoCopy = parser.values(alsoCopy);
    for (const QString &pattern : std::as_const(options.alsoCopy))
        if (const QString problem = AudioFiles::NamePatterns::problem(pattern);
            !problem.isEmpty()) {
            error = QStringLiteral("--also-copy: ") + problem;
            return parsed;
        }
    // A copy keeps its input's bytes: neither gain tags nor another loudness.
    if (options.copyLossy && LossyTypes::isLossyOutput(options.outputTypeTitle) &&
        (options.replayGain || options.normalizeTo)) {
        error = CliText::tr("--copy-lossy copies files as they are: it excludes --replaygain and "
                            "--normalize where the output type is lossy");
        return parsed;
    }
    options.verbose = parser.isSet(verbose);
    options.dryRun = parser.isSet(dryRun);
    options.json = parser.isSet(json);
    // The one place where the result receives its options: every return above this leaves them as
    // they were made, with the error saying why.
    parsed.options = options;
    return parsed;
}
