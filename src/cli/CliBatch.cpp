// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliBatch.h"

#include "InputSource.h"
#include "JsonLine.h"
#include "core/AddReport.h"
#include "core/AudioFiles.h"
#include "core/ConsoleSink.h"
#include "core/InputDurations.h"
#include "core/InputTags.h"
#include "core/NativePath.h"
#include "core/OutputNaming.h"
#include "core/Platform.h"
#include "core/QuitOnSignal.h"
#include "core/SoxCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cstdio>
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

// A path for a person at a terminal: clean, with bytes that are not UTF-8 as \xXX.
QString shown(const QString &path)
{
    return NativePath::escaped(path);
}

void print(FILE *stream, const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stream);
    std::fflush(stream);
}

QString stateWord(CliBatch::State state)
{
    switch (state) {
    case CliBatch::State::Planned:
        return QStringLiteral("planned");
    case CliBatch::State::Converted:
        return QStringLiteral("converted");
    case CliBatch::State::Failed:
        return QStringLiteral("failed");
    case CliBatch::State::Skipped:
        return QStringLiteral("skipped");
    case CliBatch::State::Refused:
        return QStringLiteral("refused");
    case CliBatch::State::LeftOut:
        return QStringLiteral("left_out");
    case CliBatch::State::Cancelled:
        return QStringLiteral("cancelled");
    case CliBatch::State::NotStarted:
        return QStringLiteral("not_started");
    case CliBatch::State::Open:
        break;
    }
    return {};
}

// Whether outputs can go into folder: it is a folder we may write to, or it can be made below
// the nearest folder that is there. Nothing is made.
QString folderProblem(const QString &folder)
{
    QString existing = folder;
    while (!NativePath::exists(existing) && existing.size() > 1)
        existing = NativePath::folderOf(existing);
    if (!NativePath::isDirectory(existing))
        return existing == folder ? CliBatch::tr("%1 is not a folder").arg(shown(existing))
                                  : CliBatch::tr("%1 cannot be made: %2 is not a folder")
                                        .arg(shown(folder), shown(existing));
    if (access(NativePath::encode(existing).constData(), W_OK | X_OK) != 0)
        return existing == folder
                   ? CliBatch::tr("cannot write to the output folder %1").arg(shown(folder))
                   : CliBatch::tr("%1 cannot be made: cannot write to %2")
                         .arg(shown(folder), shown(existing));
    return {};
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

void CliBatch::exitLater(int status)
{
    QMetaObject::invokeMethod(
        qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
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
    m_clock.start();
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
        if (const QString problem = folderProblem(m_folder); !problem.isEmpty()) {
            stopEarly(problem);
            return;
        }
    QuitOnSignal::setEndAtOnce(true);
    const bool gathered = gather();
    QuitOnSignal::setEndAtOnce(false);
    if (!gathered)
        return;
    if (!m_options.namePattern.isEmpty()) {
        // Named from their tags, read by a worker first.
        QStringList paths;
        for (const Input &input : std::as_const(m_inputs))
            if (input.state == State::Open)
                paths << input.path;
        m_tags = std::make_unique<InputTags>(m_platform, paths,
                                             SoxCommand::typeWord(m_options.inputOptions));
        connect(m_tags.get(), &InputTags::read, this,
                [this](const QList<TagNaming::Fields> &fields) {
                    m_tags.release()->deleteLater();
                    m_nameTags = fields;
                    planAndRun();
                });
        return;
    }
    planAndRun();
}

void CliBatch::planAndRun()
{
    plan();
    if (m_options.dryRun) {
        for (qsizetype i = 0; i < m_inputs.size(); ++i) {
            if (m_inputs.at(i).state == State::Open)
                m_inputs[i].state = State::Planned;
            report(i);
        }
        finished();
        return;
    }
    runBatch();
}

CliBatch::Input CliBatch::ended(const QString &path, State state, const QString &reason)
{
    Input input;
    input.path = path;
    input.state = state;
    input.reason = reason;
    return input;
}

bool CliBatch::gather()
{
    QStringList names = m_options.inputs;
    if (!m_options.filesFrom.isEmpty()) {
        const std::optional<QStringList> listed =
            InputSource::readList(m_options.filesFrom, m_options.nullSeparated);
        if (!listed) {
            stopEarly(tr("cannot read the list %1").arg(shown(m_options.filesFrom)));
            return false;
        }
        names << *listed;
    }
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
            m_inputs.append(ended(name, State::Refused, tr("no such file")));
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
    const AudioFiles::Collected collected = AudioFiles::collect(
        given, [](const QString &) { return false; }, m_folder);
    // What the window's status bar would say of this add, on standard error.
    if (const QString report =
            AddReport::text(int(collected.files.size()) - collected.missing, collected);
        !report.isEmpty())
        print(stderr, report);
    for (const QString &path : collected.missed.leftOut)
        m_inputs.append(ended(path, State::LeftOut, tr("could not be read")));
    const auto inShard = [this](const QString &key) {
        return m_options.shards <= 1 ||
               InputSource::shardOf(key, m_options.shards) == m_options.shard;
    };
    for (const QString &playlist : collected.playlists)
        if (inShard(givenAs.value(playlist, playlist)))
            m_inputs.append(
                ended(playlist, State::Refused, tr("a playlist; playlists are not converted")));
    for (AudioFiles::CollectedFile file : collected.files) {
        if (file.root.isEmpty() && here.size() > 1 && listedBelowHere.contains(file.path))
            file.root = here;
        const QString key = file.root.isEmpty() ? givenAs.value(file.path, file.path)
                                                : file.path.mid(file.root.size() + 1);
        if (!inShard(key))
            continue;
        if (!file.id) {
            m_inputs.append(ended(file.path, State::Refused, tr("no such file")));
        } else if (!NativePath::isRegularFile(file.path)) {
            m_inputs.append(ended(file.path, State::Refused, tr("not a regular file")));
        } else {
            Input input;
            input.path = file.path;
            input.root = file.root;
            input.size = file.size;
            m_inputs.append(input);
        }
    }
    return true;
}

void CliBatch::plan()
{
    QStringList paths;
    QStringList roots;
    QSet<QString> every;
    for (const Input &input : std::as_const(m_inputs)) {
        every.insert(input.path);
        if (input.state == State::Open) {
            paths << input.path;
            roots << input.root;
        }
    }
    const QStringList wanted =
        m_options.namePattern.isEmpty()
            ? OutputNaming::wantedOutputs(paths, roots, m_folder, m_options.placement,
                                          m_options.outputTypeTitle, m_options.forDevices)
            : OutputNaming::namedOutputs(paths, m_nameTags, m_folder, m_options.namePattern,
                                         m_options.outputTypeTitle, m_options.forDevices);
    const QList<OutputNaming::Resolved> resolved =
        OutputNaming::resolve(wanted, every, m_options.whenTaken, NativePath::exists);
    qsizetype next = 0;
    for (Input &input : m_inputs) {
        if (input.state != State::Open)
            continue;
        const OutputNaming::Resolved &named = resolved.at(next++);
        input.output = named.output;
        if (named.skip) {
            input.state = State::Skipped;
            input.reason = tr("%1 exists").arg(shown(named.output));
            continue;
        }
        input.job = int(m_inputOfJob.size());
        m_inputOfJob << (&input - m_inputs.data());
        input.replaces = named.replaces;
    }
}

void CliBatch::runBatch()
{
    // Reported now: nothing changes them.
    for (qsizetype i = 0; i < m_inputs.size(); ++i)
        if (m_inputs.at(i).state != State::Open)
            report(i);
    if (!m_folder.isEmpty()) {
        NativePath::makeFolders(m_folder);
        // A folder may look makeable and still not be (a full file system, /proc): no file
        // can be written then, which is one problem, not one failure per file.
        QString problem = folderProblem(m_folder);
        if (problem.isEmpty() && !NativePath::isDirectory(m_folder))
            problem = tr("the output folder %1 could not be made").arg(shown(m_folder));
        if (!problem.isEmpty()) {
            stopEarly(problem);
            return;
        }
    }
    QList<BatchJob> jobs;
    for (const qsizetype index : std::as_const(m_inputOfJob)) {
        const Input &input = m_inputs.at(index);
        jobs.append({input.path, input.output, false, input.replaces, input.size});
    }
    m_startedAt = QList<qint64>(jobs.size(), 0);
    QStringList paths;
    for (const BatchJob &job : std::as_const(jobs))
        paths << job.input;
    m_batch = std::make_unique<BatchRun>(
        m_platform, *m_console, *this, std::move(jobs),
        BatchRun::Command{m_options.inputOptions, m_options.outputOptions, 0, m_options.keepTags,
                          m_options.verify, m_options.forDevices},
        m_options.jobs);
    connect(m_batch.get(), &BatchRun::jobStarted, this, &CliBatch::jobStarted);
    connect(m_batch.get(), &BatchRun::jobEnded, this, &CliBatch::jobEnded);
    connect(m_batch.get(), &BatchRun::finished, this, &CliBatch::finished);
    connect(m_batch.get(), &BatchRun::leftoversRemoved, this, [](int removed) {
        print(stderr,
              removed == 1
                  ? tr("Removed 1 file left by an earlier run that stopped")
                  : tr("Removed %1 files left by an earlier run that stopped").arg(removed));
    });
    m_batch->start();
    // Longest first where several convert at once: the lengths come from a worker while the
    // biggest files start.
    if (m_batch->isRunning() && m_options.jobs > 1 && paths.size() > m_options.jobs) {
        m_durations = std::make_unique<InputDurations>(
            m_platform, paths, SoxCommand::typeWord(m_options.inputOptions));
        connect(m_durations.get(), &InputDurations::read, this,
                [this](const QList<double> &seconds) {
                    if (m_batch)
                        m_batch->setLengths(seconds);
                });
    }
}

void CliBatch::interrupted()
{
    m_interrupted = true;
    if (m_batch)
        m_batch->cancel();
}

void CliBatch::jobStarted(int job)
{
    m_startedAt[job] = m_clock.elapsed();
}

void CliBatch::jobEnded(int job, const BatchRun::JobEnd &end)
{
    const qsizetype index = m_inputOfJob.at(job);
    Input &input = m_inputs[index];
    ++m_ended;
    switch (end.result) {
    case BatchRun::Result::Converted:
        input.state = State::Converted;
        break;
    case BatchRun::Result::Skipped:
        input.state = State::Skipped;
        break;
    case BatchRun::Result::Cancelled:
        input.state = State::Cancelled;
        break;
    case BatchRun::Result::Failed:
    case BatchRun::Result::NotStarted:
        input.state = State::Failed;
        break;
    }
    input.reason = end.detail;
    input.warnings = end.warnings;
    if (!end.output.isEmpty())
        input.output = end.output;
    input.seconds = (m_clock.elapsed() - m_startedAt.at(job)) / 1000.0;
    report(index);
    drawProgress();
}

void CliBatch::report(qsizetype index)
{
    if (m_options.json) {
        flushJson();
        checkOutput();
        return;
    }
    const Input &input = m_inputs.at(index);
    switch (input.state) {
    case State::Planned:
        print(stdout, shown(input.path) + QStringLiteral(" -> ") +
                          (input.replaces ? tr("replace %1").arg(shown(input.output))
                                          : shown(input.output)));
        break;
    case State::Converted:
        line(stdout, tr("converted: %1 -> %2").arg(shown(input.path), shown(input.output)));
        break;
    case State::Skipped:
        if (m_options.dryRun)
            print(stdout, shown(input.path) + QStringLiteral(" -> ") +
                              tr("skip: %1 exists").arg(shown(input.output)));
        else
            line(stdout, tr("skipped: %1: %2").arg(shown(input.path), input.reason));
        break;
    case State::Failed:
        line(stderr, tr("failed: %1: %2").arg(shown(input.path), input.reason));
        break;
    case State::Refused:
        line(stderr, tr("refused: %1: %2").arg(shown(input.path), input.reason));
        break;
    case State::LeftOut:
        line(stderr, tr("left out: %1: %2").arg(shown(input.path), input.reason));
        break;
    case State::Cancelled:
    case State::NotStarted:
    case State::Open:
        break;
    }
    for (const QString &warning : input.warnings)
        line(stderr, tr("  warning: %1").arg(warning));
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

void CliBatch::flushJson()
{
    // In list order, each as soon as those before it have ended.
    for (; m_jsonWritten < m_inputs.size(); ++m_jsonWritten) {
        const Input &input = m_inputs.at(m_jsonWritten);
        if (input.state == State::Open)
            return;
        JsonLine object;
        object.add(QStringLiteral("input"), input.path);
        if (!input.output.isEmpty())
            object.add(QStringLiteral("output"), input.output);
        if (input.replaces)
            object.add(QStringLiteral("replaces"), true);
        object.add(QStringLiteral("state"), stateWord(input.state))
            .add(QStringLiteral("reason"), input.reason)
            .add(QStringLiteral("seconds"), input.seconds);
        if (!input.warnings.isEmpty())
            object.add(QStringLiteral("warnings"), input.warnings);
        print(stdout, object.text());
    }
}

void CliBatch::line(FILE *stream, const QString &text)
{
    // Above the progress line, which is drawn again after it; standard error is unbuffered, so
    // the line is cleared before the text arrives on either stream.
    if (m_terminal)
        std::fputs("\r\033[K", stderr);
    print(stream, text);
}

int CliBatch::count(State state) const
{
    return int(std::count_if(m_inputs.cbegin(), m_inputs.cend(),
                             [state](const Input &input) { return input.state == state; }));
}

void CliBatch::drawProgress()
{
    if (!m_terminal)
        return;
    const int done = m_ended;
    const qsizetype total = m_inputOfJob.size();
    QString left;
    if (done > 0 && done < total) {
        const qint64 seconds = m_clock.elapsed() * (total - done) / done / 1000;
        left = tr(", about %1:%2 left").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
    }
    const QString text = tr("%1 of %2 done, %3 failed, %4 skipped%5")
                             .arg(done)
                             .arg(total)
                             .arg(count(State::Failed))
                             .arg(count(State::Skipped))
                             .arg(left);
    std::fputs(("\r\033[K" + text).toLocal8Bit().constData(), stderr);
}

void CliBatch::finished()
{
    const bool stopped = m_batch && (m_batch->soxMissing() || m_batch->workerMissing());
    // Every input is accounted for, also those the batch never reached.
    for (qsizetype i = 0; i < m_inputs.size(); ++i) {
        Input &input = m_inputs[i];
        if (input.state != State::Open)
            continue;
        input.state = State::NotStarted;
        input.reason = stopped ? tr("not started: SoX or the worker could not be started")
                               : tr("not started: interrupted");
        report(i);
    }
    const double seconds = m_clock.elapsed() / 1000.0;
    const int converted = count(State::Converted);
    const int failed = count(State::Failed);
    const int skipped = count(State::Skipped);
    const int refused = count(State::Refused);
    const int leftOut = count(State::LeftOut);
    const int unfinished = count(State::Cancelled) + count(State::NotStarted);
    if (m_options.json) {
        JsonLine summary;
        summary.add(QStringLiteral("inputs"), int(m_inputs.size()));
        for (const State state :
             {State::Planned, State::Converted, State::Failed, State::Skipped, State::Refused,
              State::LeftOut, State::Cancelled, State::NotStarted})
            summary.add(stateWord(state), count(state));
        summary.add(QStringLiteral("interrupted"), m_interrupted)
            .add(QStringLiteral("seconds"), seconds);
        print(stdout, JsonLine().add(QStringLiteral("summary"), summary).text());
    } else if (m_options.dryRun) {
        line(stdout, tr("%1 to convert, %2 skipped, %3 refused (dry run)")
                         .arg(count(State::Planned))
                         .arg(skipped)
                         .arg(refused + leftOut));
    } else {
        QString extra;
        if (refused + leftOut > 0)
            extra += tr(", %1 refused").arg(refused + leftOut);
        if (unfinished > 0)
            extra += tr(", %1 not converted (interrupted)").arg(unfinished);
        line(stdout, tr("%1 converted, %2 failed, %3 skipped%4 in %5 s")
                         .arg(converted)
                         .arg(failed)
                         .arg(skipped)
                         .arg(extra)
                         .arg(seconds, 0, 'f', 1));
    }
    std::fflush(stdout);
    checkOutput();
    const int status = m_interrupted                                    ? 130
                       : stopped                                        ? 2
                       : failed + refused + leftOut > 0 || m_outputLost ? 1
                                                                        : 0;
    exitLater(status);
}
