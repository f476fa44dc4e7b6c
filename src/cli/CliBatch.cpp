// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliBatch.h"

#include "InputSource.h"
#include "JsonLine.h"
#include "core/AddReport.h"
#include "core/AudioFiles.h"
#include "core/ConsoleSink.h"
#include "core/NativePath.h"
#include "core/OutputNaming.h"
#include "core/Platform.h"
#include "core/QuitOnSignal.h"
#include "core/Shards.h"
#include "core/SyncManifest.h"
#include "core/WorkerReaper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <unistd.h>

namespace
{

// sox's own reports, shown only with --verbose, on standard error so that standard output
// keeps one line per file.
class ReportConsole : public ConsoleSink
{
public:
    explicit ReportConsole(bool shown) : m_shown(shown) {}
    void clear() override {}
    void append(const QString &addition) override
    {
        if (m_shown)
            std::fputs(addition.toLocal8Bit().constData(), stderr);
    }
    void removeAll(const QString &) override {}
    void useConsoleFont() override {}
    void scrollToEnd() override {}

private:
    bool m_shown;
};

// Text for a person at a terminal: clean, with bytes that are not UTF-8 and control characters
// as \xXX, so that one file stays one line.
QString shown(const QString &text)
{
    return NativePath::escaped(text);
}

void print(FILE *stream, const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stream);
    std::fflush(stream);
}

BatchFile ended(const QString &path, FileState state, const QString &reason)
{
    BatchFile file;
    file.input = path;
    file.state = state;
    file.reason = reason;
    return file;
}

// The states a file can end in, in the order the summary lists them; a sync's own after them.
const QList<FileState> &reportedStates(bool sync)
{
    static const QList<FileState> states{
        FileState::Planned, FileState::Converted, FileState::Failed,    FileState::Skipped,
        FileState::Refused, FileState::LeftOut,   FileState::Cancelled, FileState::NotStarted};
    static const QList<FileState> synced =
        states + QList<FileState>{FileState::Unchanged, FileState::Removed, FileState::Kept};
    return sync ? synced : states;
}

} // namespace

CliBatch::CliBatch(Platform &platform, CliOptions options, QObject *parent)
    : QObject(parent), m_platform(platform), m_options(std::move(options)),
      m_console(std::make_unique<ReportConsole>(m_options.verbose)),
      m_folder(m_options.placement == OutputNaming::Placement::BesideInput
                   ? QString()
                   : NativePath::tidy(
                         OutputNaming::absoluteEntry(m_options.outputFolder, QDir::currentPath()))),
      m_terminal(!m_options.json && isatty(STDERR_FILENO))
{
}

CliBatch::~CliBatch() = default;

QString CliBatch::stateWord(FileState state)
{
    switch (state) {
    case FileState::Planned:
        return QStringLiteral("planned");
    case FileState::Converted:
    case FileState::ConvertedWithWarnings:
        return QStringLiteral("converted");
    case FileState::Failed:
        return QStringLiteral("failed");
    case FileState::Skipped:
        return QStringLiteral("skipped");
    case FileState::Refused:
        return QStringLiteral("refused");
    case FileState::LeftOut:
        return QStringLiteral("left_out");
    case FileState::Cancelled:
        return QStringLiteral("cancelled");
    case FileState::NotStarted:
        return QStringLiteral("not_started");
    case FileState::Unchanged:
        return QStringLiteral("unchanged");
    case FileState::Removed:
        return QStringLiteral("removed");
    case FileState::Kept:
        return QStringLiteral("kept");
    case FileState::None:
    case FileState::Waiting:
    case FileState::Converting:
    case FileState::Checking:
        break;
    }
    return {};
}

void CliBatch::exitLater(int status)
{
    // Not before every worker, and so every child, has ended.
    WorkerReaper::whenAllEnded([status] { QCoreApplication::exit(status); });
}

void CliBatch::stopEarly(const QString &message)
{
    print(stderr, QStringLiteral("batch-converter-cli: ") + message);
    exitLater(2);
}

void CliBatch::start()
{
    // Ctrl+C, a closed terminal or a kill stops every child and ends the batch the way Cancel
    // does.
    m_interrupt = new QuitOnSignal(this);
    connect(m_interrupt, &QuitOnSignal::quitRequested, this, &CliBatch::interrupted);
    // What would stop every file is looked at before anything is collected or made.
    if (m_platform.soxProgram().isEmpty()) {
        stopEarly(tr("SoX was not found: install sox, or put it on the PATH"));
        return;
    }
    if (const QFileInfo worker(m_platform.workerProgram()); !worker.isExecutable()) {
        stopEarly(tr("the worker program %1 was not found").arg(worker.filePath()));
        return;
    }
    if (!m_folder.isEmpty())
        if (const QString problem = Batch::folderProblem(m_folder); !problem.isEmpty()) {
            stopEarly(problem);
            return;
        }
    Batch::Choices choices;
    choices.inputOptions = m_options.inputOptions;
    choices.outputOptions = m_options.outputOptions;
    choices.outputTypeTitle = m_options.outputTypeTitle;
    choices.placement = m_options.namePattern.isEmpty() ? m_options.placement
                                                        : OutputNaming::Placement::NamedFromTags;
    choices.whenTaken = m_options.whenTaken;
    choices.namePattern = m_options.namePattern;
    choices.outputFolder = m_folder;
    choices.keepTags = m_options.keepTags;
    choices.verifyAll = m_options.verify;
    choices.forDevices = m_options.forDevices;
    choices.splitCue = m_options.splitCue;
    choices.stallSeconds = m_options.stallSeconds;
    choices.slotCount = m_options.jobs;
    choices.copyLossy = m_options.copyLossy;
    choices.alsoCopy = m_options.alsoCopy;
    choices.sync = m_options.sync;
    choices.dryRun = m_options.dryRun;
    choices.checksum = m_options.checksum;
    choices.shard = m_options.shard;
    choices.shards = m_options.shards;
    // Only a terminal shows the time left; the lengths also put the longest first.
    choices.timeLeft = m_terminal;
    choices.replayGain = m_options.replayGain;
    choices.albumsByTags = m_options.albumsByTags;
    choices.normalizeTo = m_options.normalizeTo;
    m_batch = std::make_unique<Batch>(m_platform, *m_console, *this, QList<BatchFile>(),
                                      std::move(choices));
    connect(m_batch.get(), &Batch::planned, this, &CliBatch::planned);
    connect(m_batch.get(), &Batch::fileEnded, this, &CliBatch::fileEnded);
    connect(m_batch.get(), &Batch::finished, this, &CliBatch::finished);
    connect(m_batch.get(), &Batch::leftoversRemovedChanged, this,
            [this] { print(stderr, m_batch->leftoversText()); });
    connect(m_batch.get(), &Batch::noticed, this, [](const QString &text) {
        print(stderr, QStringLiteral("batch-converter-cli: ") + shown(text));
    });
    // A sync made before is looked at while the inputs are walked; a new one's manifest is made
    // only once they have been read.
    if (m_options.sync &&
        NativePath::exists(SyncManifest::syncFolder(m_folder) + QStringLiteral("/manifest.db")))
        m_batch->prepare();
    QuitOnSignal::setEndAtOnce(true);
    std::optional<QList<BatchFile>> files = gather();
    QuitOnSignal::setEndAtOnce(false);
    if (!files)
        return;
    m_batch->setFiles(std::move(*files), m_walkedFolders, m_filledFolders);
    m_batch->plan();
}

std::optional<QList<BatchFile>> CliBatch::gather()
{
    QStringList names = m_options.inputs;
    if (!m_options.filesFrom.isEmpty()) {
        const std::optional<QStringList> listed =
            InputSource::readList(m_options.filesFrom, m_options.nullSeparated);
        if (!listed) {
            stopEarly(tr("cannot read the list %1").arg(shown(m_options.filesFrom)));
            return std::nullopt;
        }
        names << *listed;
    }
    QList<BatchFile> files;
    // Absolute first, so that a folder given as "Music" has a root to mirror below; a file given
    // alone falls to its shard by the name it was given.
    QStringList given;
    QHash<QString, QString> givenAs;
    // A list's relative names keep their folders below the working folder, as a folder's files
    // keep theirs below it (find's output, like rsync's --files-from).
    const QString here = NativePath::tidy(QDir::currentPath());
    QSet<QString> listedBelowHere;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        // An empty variable in a script names nothing, not the working folder.
        if (name.isEmpty()) {
            files.append(ended(name, FileState::Refused, tr("no such file")));
            continue;
        }
        const QString path =
            NativePath::tidy(OutputNaming::absoluteEntry(name, QDir::currentPath()));
        given << path;
        if (!givenAs.contains(path))
            givenAs.insert(path, NativePath::tidy(name));
        if (i >= m_options.inputs.size() && !name.startsWith(QLatin1Char('/')) &&
            !name.split(QLatin1Char('/')).contains(QLatin1String("..")))
            listedBelowHere.insert(path);
    }
    AudioFiles::Collected collected = AudioFiles::collect(
        given, [](const QString &) { return false; }, m_folder);
    // What the window's status bar would say of this add, on standard error.
    if (const QString report =
            AddReport::text(int(collected.files.size()) - collected.missing, collected);
        !report.isEmpty())
        print(stderr, report);
    for (const QString &path : collected.missed.leftOut)
        files.append(ended(path, FileState::LeftOut, tr("could not be read")));
    // Given as an input, and never walked: a run that converts nothing of what it was given
    // says so in its status.
    for (const QString &folder : collected.outputFolders)
        files.append(ended(folder, FileState::Refused,
                           tr("the output folder; what is in it is taken for outputs")));
    const auto inShard = [this](const QString &key) {
        return m_options.shards <= 1 || Shards::shardOf(key, m_options.shards) == m_options.shard;
    };
    for (const QString &playlist : collected.playlists)
        if (inShard(givenAs.value(playlist, playlist)))
            files.append(
                ended(playlist, FileState::Refused, tr("a playlist; playlists are not converted")));
    m_walkedFolders = collected.folders;
    files.reserve(files.size() + collected.files.size());
    QStringView lastScope;
    for (AudioFiles::CollectedFile &file : collected.files) {
        if (file.root.isEmpty() && here.size() > 1 && listedBelowHere.contains(file.path))
            file.root = here;
        // A sync's removals look at every folder in which any shard met an input; a folder's
        // files follow each other.
        if (m_options.sync && !file.root.isEmpty()) {
            const QStringView below = QStringView(file.path).mid(file.root.size() + 1);
            const QStringView scope = below.left(below.indexOf(QLatin1Char('/')));
            if (scope != lastScope) {
                m_filledFolders.insert(scope.toString());
                lastScope = scope;
            }
        }
        if (m_options.shards > 1 &&
            !inShard(file.root.isEmpty() ? givenAs.value(file.path, file.path)
                                         : file.path.mid(file.root.size() + 1)))
            continue;
        if (!file.id) {
            files.append(ended(file.path, FileState::Refused, tr("no such file")));
        } else if (!file.regular) {
            files.append(ended(file.path, FileState::Refused, tr("not a regular file")));
        } else {
            BatchFile input;
            input.input = file.path;
            input.root = file.root;
            input.size = file.size;
            input.stamp = {file.size, file.modified};
            files.append(input);
        }
    }
    return files;
}

void CliBatch::planned()
{
    if (m_options.dryRun) {
        m_batch->finishDryRun();
        return;
    }
    // Reported now: nothing changes them.
    for (qsizetype i = 0; i < m_batch->size(); ++i)
        if (m_batch->file(i).state != FileState::Waiting)
            report(i);
    if (!m_folder.isEmpty()) {
        NativePath::makeFolders(m_folder);
        // A folder may look makeable and still not be (a full file system, /proc): no file
        // can be written then, which is one problem, not one failure per file.
        QString problem = Batch::folderProblem(m_folder);
        if (problem.isEmpty() && !NativePath::isDirectory(m_folder))
            problem = tr("the output folder %1 could not be made").arg(shown(m_folder));
        if (!problem.isEmpty()) {
            stopEarly(problem);
            return;
        }
    }
    m_batch->run();
}

void CliBatch::interrupted()
{
    m_interrupted = true;
    if (m_batch)
        m_batch->cancel();
}

void CliBatch::fileEnded(int index)
{
    // What a batch stopped early leaves unstarted is told with the summary.
    if (m_batch->phase() == Batch::Phase::Running || m_batch->phase() == Batch::Phase::Stopping)
        report(index);
    drawProgress();
}

void CliBatch::writeJson(qsizetype index)
{
    if (m_reported.size() < m_batch->size())
        m_reported.resize(m_batch->size());
    if (m_reported.at(index))
        return;
    m_reported[index] = true;
    const BatchFile &file = m_batch->file(index);
    JsonLine object;
    object.add(QStringLiteral("index"), int(index));
    object.add(QStringLiteral("input"), file.input);
    if (file.track)
        object.add(QStringLiteral("track"), file.track->number)
            .add(QStringLiteral("title"), file.track->title);
    if (!file.output.isEmpty())
        object.add(QStringLiteral("output"), file.output);
    if (file.replaces)
        object.add(QStringLiteral("replaces"), true);
    if (file.kind == WorkerProtocol::JobKind::Copy)
        object.add(QStringLiteral("copy"), true);
    if (!file.superseded.isEmpty())
        object.add(QStringLiteral("superseded"), file.superseded);
    object.add(QStringLiteral("state"), stateWord(file.state))
        .add(QStringLiteral("reason"), file.reason)
        .add(QStringLiteral("seconds"), file.seconds);
    if (!file.warnings.isEmpty())
        object.add(QStringLiteral("warnings"), file.warnings);
    print(stdout, object.text());
}

QString CliBatch::shownInput(const BatchFile &file)
{
    return file.track ? tr("%1, track %2").arg(shown(file.input)).arg(file.track->number)
                      : shown(file.input);
}

void CliBatch::report(qsizetype index)
{
    if (m_options.json) {
        // Each file's line the moment it ends, with its place in the list: a run killed before
        // its end has said all it finished.
        writeJson(index);
        checkOutput();
        return;
    }
    const BatchFile &file = m_batch->file(index);
    switch (file.state) {
    case FileState::Planned:
        print(stdout,
              shownInput(file) + QStringLiteral(" -> ") +
                  (file.replaces ? tr("replace %1").arg(shown(file.output)) : shown(file.output)));
        break;
    case FileState::Converted:
    case FileState::ConvertedWithWarnings:
        line(stdout, tr("converted: %1 -> %2").arg(shownInput(file), shown(file.output)));
        break;
    case FileState::Skipped:
        if (m_options.dryRun)
            print(stdout, shownInput(file) + QStringLiteral(" -> ") +
                              tr("skip: %1 exists").arg(shown(file.output)));
        else
            line(stdout, tr("skipped: %1: %2").arg(shownInput(file), shown(file.reason)));
        break;
    case FileState::Failed:
        line(stderr, (m_options.dryRun ? tr("would fail: %1: %2") : tr("failed: %1: %2"))
                         .arg(shownInput(file), shown(file.reason)));
        break;
    case FileState::NotStarted:
        line(stderr, tr("not started: %1: %2").arg(shownInput(file), shown(file.reason)));
        break;
    case FileState::Refused:
        line(stderr, tr("refused: %1: %2").arg(shownInput(file), shown(file.reason)));
        break;
    case FileState::LeftOut:
        line(stderr, tr("left out: %1: %2").arg(shownInput(file), shown(file.reason)));
        break;
    case FileState::Removed:
        print(stdout, (m_options.dryRun ? tr("would remove: %1 (its input %2 is gone)")
                                        : tr("removed: %1 (its input %2 is gone)"))
                          .arg(shown(file.output), shown(file.input)));
        break;
    case FileState::Kept:
        line(stderr, tr("kept: %1: %2").arg(shown(file.output), shown(file.reason)));
        break;
    case FileState::Unchanged:
        // Counted, not listed: a nightly sync of a whole library leaves most files alone.
    case FileState::Cancelled:
    case FileState::None:
    case FileState::Waiting:
    case FileState::Converting:
    case FileState::Checking:
        break;
    }
    for (const QString &warning : file.warnings)
        line(stderr, tr("  warning: %1").arg(shown(warning)));
    checkOutput();
}

void CliBatch::checkOutput()
{
    // Results nobody can read are no results: a full disk or a reader that went away (a pipe
    // into head) stops the batch, and the exit status says so.
    if (m_outputLost || !std::ferror(stdout))
        return;
    m_outputLost = true;
    print(stderr, QStringLiteral("batch-converter-cli: ") +
                      tr("cannot write to standard output; stopping"));
    if (m_batch)
        m_batch->cancel();
}

void CliBatch::line(FILE *stream, const QString &text)
{
    // Above the progress line, which is drawn again after it; standard error is unbuffered, so
    // the line is cleared before the text arrives on either stream.
    if (m_terminal)
        std::fputs("\r\033[K", stderr);
    print(stream, text);
}

void CliBatch::drawProgress()
{
    if (!m_terminal || !m_batch || m_batch->phase() != Batch::Phase::Running)
        return;
    std::fputs(("\r\033[K" + m_batch->statusText()).toLocal8Bit().constData(), stderr);
}

void CliBatch::finished()
{
    if (!m_batch->syncProblem().isEmpty()) {
        stopEarly(m_batch->syncProblem());
        return;
    }
    if (m_options.dryRun) {
        for (qsizetype i = 0; i < m_batch->size(); ++i)
            report(i);
    } else {
        // Files the batch never reached, when it stopped early.
        for (qsizetype i = 0; i < m_batch->size(); ++i)
            if (m_batch->file(i).state == FileState::NotStarted ||
                m_batch->file(i).state == FileState::Cancelled)
                report(i);
    }
    if (const QString trouble = m_batch->syncTrouble(); !trouble.isEmpty())
        line(stderr, tr("warning: %1; the next sync finds what this one made").arg(trouble));
    if (m_options.json) {
        JsonLine summary;
        summary.add(QStringLiteral("inputs"), int(m_batch->size()));
        for (const FileState state : reportedStates(m_options.sync))
            summary.add(stateWord(state),
                        m_batch->count(state) +
                            (state == FileState::Converted
                                 ? m_batch->count(FileState::ConvertedWithWarnings)
                                 : 0));
        summary.add(QStringLiteral("interrupted"), m_interrupted)
            .add(QStringLiteral("seconds"), m_batch->elapsedSeconds());
        print(stdout, JsonLine().add(QStringLiteral("summary"), summary).text());
    } else {
        line(stdout, m_options.dryRun ? m_batch->dryRunSummaryText() : m_batch->summaryText());
    }
    std::fflush(stdout);
    checkOutput();
    const int failed = m_batch->count(FileState::Failed) + m_batch->count(FileState::Refused) +
                       m_batch->count(FileState::LeftOut);
    const int status = m_interrupted                ? 130
                       : m_batch->couldNotStart()   ? 2
                       : failed > 0 || m_outputLost ? 1
                                                    : 0;
    exitLater(status);
}
