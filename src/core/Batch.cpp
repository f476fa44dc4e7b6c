// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch.h"

#include "InputDurations.h"
#include "InputProblems.h"
#include "InputSheets.h"
#include "InputTags.h"
#include "NameLimits.h"
#include "NativePath.h"
#include "SoxCommand.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <unistd.h>

namespace
{

bool isEnd(FileState state)
{
    switch (state) {
    case FileState::None:
    case FileState::Waiting:
    case FileState::Converting:
    case FileState::Checking:
        return false;
    default:
        return true;
    }
}

} // namespace

Batch::Batch(Platform &platform, ConsoleSink &console, const TaskClient &client,
             QList<BatchFile> files, Choices choices, QObject *parent)
    : QObject(parent), m_platform(platform), m_console(console), m_client(client),
      m_files(std::move(files)), m_choices(std::move(choices)), m_progress(m_files.size()),
      m_timeLeft(m_files.size())
{
    m_byKey.reserve(m_files.size());
    for (int i = 0; i < m_files.size(); ++i)
        m_byKey.insert(m_files.at(i).key, i);
    m_clock.start();
}

Batch::~Batch() = default;

const BatchFile *Batch::fileByKey(quint64 key) const
{
    const auto found = m_byKey.constFind(key);
    return found == m_byKey.cend() ? nullptr : &m_files.at(found.value());
}

bool Batch::isBusy() const
{
    return m_phase == Phase::ReadingTags || m_phase == Phase::Foretelling ||
           m_phase == Phase::Running || m_phase == Phase::Stopping;
}

int Batch::count(FileState state) const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(),
                             [state](const BatchFile &file) { return file.state == state; }));
}

int Batch::replacing() const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(), [](const BatchFile &file) {
        return file.state == FileState::Waiting && file.replaces;
    }));
}

int Batch::conversionsEnded() const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(), [](const BatchFile &file) {
        return file.state == FileState::Checking || isEnd(file.state);
    }));
}

bool Batch::couldNotStart() const
{
    return m_run && (m_run->soxMissing() || m_run->workerMissing());
}

double Batch::elapsedSeconds() const
{
    return m_clock.elapsed() / 1000.0;
}

QStringList Batch::inputsOf(const QList<int> &indexes) const
{
    QStringList inputs;
    inputs.reserve(indexes.size());
    for (const int index : indexes)
        inputs << m_files.at(index).input;
    return inputs;
}

void Batch::plan()
{
    if (m_phase != Phase::Idle)
        return;
    m_jobFiles.clear();
    for (int i = 0; i < m_files.size(); ++i)
        if (m_files.at(i).state == FileState::Waiting)
            m_jobFiles << i;
    const QList<int> albums = m_choices.splitCue ? albumsToRead() : QList<int>();
    if (albums.isEmpty()) {
        readTags();
        return;
    }
    m_phase = Phase::ReadingTags;
    m_sheets = std::make_unique<InputSheets>(m_platform, inputsOf(albums),
                                             SoxCommand::typeWord(m_choices.inputOptions));
    connect(m_sheets.get(), &InputSheets::read, this,
            [this, albums](const QList<AlbumSheet> &sheets) {
                m_sheets.release()->deleteLater();
                split(albums, sheets);
                readTags();
            });
}

void Batch::setKey(qsizetype index, quint64 key)
{
    m_files[index].key = key;
    m_byKey.insert(key, int(index));
}

QList<int> Batch::albumsToRead() const
{
    QString told = SoxCommand::typeWord(m_choices.inputOptions);
    if (told.startsWith(QLatin1Char('.')))
        told.remove(0, 1);
    QList<int> albums;
    for (const int index : m_jobFiles) {
        const BatchFile &file = m_files.at(index);
        if (file.track)
            continue;
        const QString &path = file.input;
        const qsizetype dot = NativePath::extensionDot(path);
        const QString type = !told.isEmpty() ? told.toLower()
                             : dot >= 0      ? path.mid(dot + 1).toLower()
                                             : QString();
        // Only a worker reads a FLAC for the sheet inside it; a sheet beside a file is seen
        // by its name.
        if (type == QLatin1String("flac") ||
            (dot > 0 && NativePath::exists(path.left(dot) + QStringLiteral(".cue"))) ||
            NativePath::exists(path + QStringLiteral(".cue")))
            albums << index;
    }
    return albums;
}

void Batch::split(const QList<int> &albums, const QList<AlbumSheet> &sheets)
{
    QHash<int, AlbumSheet> sheetOf;
    for (qsizetype i = 0; i < albums.size() && i < sheets.size(); ++i)
        sheetOf.insert(albums.at(i), sheets.at(i));
    QList<BatchFile> files;
    files.reserve(m_files.size());
    for (int i = 0; i < m_files.size(); ++i) {
        const BatchFile &album = m_files.at(i);
        const auto found = sheetOf.constFind(i);
        if (found == sheetOf.cend() || (found->problem.isEmpty() && found->tracks.isEmpty())) {
            files.append(album);
            continue;
        }
        if (!found->problem.isEmpty()) {
            BatchFile failed = album;
            failed.state = FileState::Failed;
            failed.reason = found->problem;
            files.append(failed);
            continue;
        }
        double albumSeconds = 0;
        for (const CueTrack &track : found->tracks)
            albumSeconds += track.seconds;
        for (const CueTrack &track : found->tracks) {
            BatchFile part = album;
            part.track = track;
            if (album.size > 0 && albumSeconds > 0)
                part.size = qint64(double(album.size) * track.seconds / albumSeconds);
            files.append(part);
        }
    }
    m_files = std::move(files);
    m_byKey.clear();
    m_jobFiles.clear();
    for (int i = 0; i < m_files.size(); ++i) {
        if (!m_byKey.contains(m_files.at(i).key))
            m_byKey.insert(m_files.at(i).key, i);
        if (m_files.at(i).state == FileState::Waiting)
            m_jobFiles << i;
    }
    m_progress = BatchProgress(m_files.size());
    m_timeLeft = TimeLeft(m_files.size());
}

void Batch::readTags()
{
    // A track is named from its sheet; only the other files' tags are read.
    QList<int> tagged;
    for (const int index : std::as_const(m_jobFiles))
        if (!m_files.at(index).track)
            tagged << index;
    if ((m_choices.placement != OutputNaming::Placement::NamedFromTags &&
         !(m_choices.replayGain && m_choices.albumsByTags)) ||
        tagged.isEmpty()) {
        name({});
        return;
    }
    m_phase = Phase::ReadingTags;
    m_tags = std::make_unique<InputTags>(m_platform, inputsOf(tagged),
                                         SoxCommand::typeWord(m_choices.inputOptions));
    connect(m_tags.get(), &InputTags::read, this, [this](const QList<TagNaming::Fields> &fields) {
        m_tags.release()->deleteLater();
        name(fields);
    });
}

void Batch::name(const QList<TagNaming::Fields> &tags)
{
    QSet<QString> every;
    for (const BatchFile &file : std::as_const(m_files))
        every.insert(file.input);
    // The fields of each job: a track's from its sheet, the others' as read, in order.
    QList<TagNaming::Fields> fields;
    fields.reserve(m_jobFiles.size());
    qsizetype nextTags = 0;
    for (const int index : std::as_const(m_jobFiles)) {
        const BatchFile &file = m_files.at(index);
        fields << (file.track ? file.track->fields() : tags.value(nextTags++));
    }
    QStringList wanted;
    wanted.reserve(m_jobFiles.size());
    for (qsizetype i = 0; i < m_jobFiles.size(); ++i) {
        const BatchFile &file = m_files.at(m_jobFiles.at(i));
        if (m_choices.placement == OutputNaming::Placement::NamedFromTags)
            wanted << OutputNaming::namedOutputs({file.input}, {fields.at(i)},
                                                 m_choices.outputFolder, m_choices.namePattern,
                                                 m_choices.outputTypeTitle, m_choices.forDevices)
                          .constFirst();
        else if (file.track)
            wanted << OutputNaming::trackOutput(file.input, file.root, m_choices.outputFolder,
                                                m_choices.placement, m_choices.outputTypeTitle,
                                                fields.at(i), m_choices.forDevices);
        else
            wanted << OutputNaming::wantedOutputs({file.input}, {file.root}, m_choices.outputFolder,
                                                  m_choices.placement, m_choices.outputTypeTitle,
                                                  m_choices.forDevices)
                          .constFirst();
    }
    const QList<OutputNaming::Resolved> resolved =
        OutputNaming::resolve(wanted, every, m_choices.whenTaken, NativePath::exists);
    QList<int> converted;
    const AlbumGain::Grouping grouping =
        m_choices.albumsByTags ? AlbumGain::Grouping::Tags : AlbumGain::Grouping::Folder;
    for (qsizetype i = 0; i < m_jobFiles.size(); ++i) {
        BatchFile &file = m_files[m_jobFiles.at(i)];
        const OutputNaming::Resolved &named = resolved.at(i);
        const QString album = m_choices.replayGain
                                  ? AlbumGain::albumOf(file.input, fields.at(i), grouping)
                                  : QString();
        file.output = named.output;
        file.replaces = named.replaces;
        file.wasAnInput = named.wasAnInput;
        file.numberedFrom = named.numberedFrom;
        file.number = named.number;
        const QString problem =
            named.skip ? QString() : NameLimits::problem(NativePath::encode(named.output));
        if (named.skip) {
            file.state = FileState::Skipped;
            file.reason = tr("%1 exists").arg(named.output);
            if (!album.isEmpty())
                m_absentTracks.append({album, file.input.section(QLatin1Char('/'), -1)});
        } else if (!problem.isEmpty()) {
            // Refused before anything is made for it, not failed after it was converted.
            file.state = FileState::Refused;
            file.reason = problem;
            if (!album.isEmpty())
                m_absentTracks.append({album, file.input.section(QLatin1Char('/'), -1)});
        } else {
            converted << m_jobFiles.at(i);
            m_albumOfJob << album;
        }
    }
    m_jobFiles = converted;
    m_phase = Phase::Planned;
    emit planned();
}

void Batch::finishDryRun()
{
    if (m_phase != Phase::Planned)
        return;
    m_phase = Phase::Foretelling;
    m_problems = std::make_unique<InputProblems>(m_platform, inputsOf(m_jobFiles),
                                                 SoxCommand::typeWord(m_choices.inputOptions));
    connect(m_problems.get(), &InputProblems::read, this, [this](const QStringList &problems) {
        m_problems.release()->deleteLater();
        for (qsizetype job = 0; job < m_jobFiles.size(); ++job) {
            BatchFile &file = m_files[m_jobFiles.at(job)];
            file.reason = problems.value(job);
            file.state = file.reason.isEmpty() ? FileState::Planned : FileState::Failed;
        }
        m_phase = Phase::Finished;
        emit finished();
    });
}

void Batch::run()
{
    if (m_phase != Phase::Planned)
        return;
    m_phase = Phase::Running;
    m_clock.restart();
    // What needs no conversion is done from the start.
    for (int i = 0; i < m_files.size(); ++i)
        if (m_files.at(i).state != FileState::Waiting) {
            m_progress.setEnded(i);
            m_timeLeft.setEnded(i, false);
        }
    if (m_jobFiles.isEmpty()) {
        end();
        return;
    }
    QList<BatchJob> jobs;
    jobs.reserve(m_jobFiles.size());
    for (const int index : std::as_const(m_jobFiles)) {
        const BatchFile &file = m_files.at(index);
        jobs.append({file.input, file.output, file.replaces, file.size, file.numberedFrom,
                     file.number, file.track});
    }
    m_startedAt = QList<qint64>(jobs.size(), 0);
    m_run = std::make_unique<BatchRun>(
        m_platform, m_console, m_client, std::move(jobs),
        BatchRun::Command{m_choices.inputOptions, m_choices.outputOptions, m_choices.niceIncrement,
                          m_choices.keepTags, m_choices.verifyAll, m_choices.replayGain,
                          m_choices.normalizeTo, m_albumOfJob, m_absentTracks,
                          m_choices.stallSeconds, m_choices.forDevices},
        m_choices.slotCount);
    connect(m_run.get(), &BatchRun::jobStarted, this, &Batch::jobStarted);
    connect(m_run.get(), &BatchRun::jobProgress, this, &Batch::jobProgress);
    connect(m_run.get(), &BatchRun::conversionDone, this, &Batch::conversionDone);
    connect(m_run.get(), &BatchRun::jobEnded, this, &Batch::jobEnded);
    connect(m_run.get(), &BatchRun::progressChanged, this,
            [this] { emit progressChanged(percent()); });
    connect(m_run.get(), &BatchRun::leftoversRemoved, this, [this](int removed) {
        m_leftoversRemoved = removed;
        emit leftoversRemovedChanged(removed);
    });
    connect(m_run.get(), &BatchRun::finished, this, &Batch::runFinished);
    m_run->start();
    if (m_phase != Phase::Running || !m_run->isRunning())
        return;
    // Read while the first files convert: the estimate waits for them, the batch does not.
    if (m_choices.timeLeft || m_choices.slotCount > 1) {
        m_durations = std::make_unique<InputDurations>(
            m_platform, inputsOf(m_jobFiles), SoxCommand::typeWord(m_choices.inputOptions));
        connect(
            m_durations.get(), &InputDurations::read, this, [this](const QList<double> &seconds) {
                QList<double> byFile(m_files.size(), -1.0);
                QList<double> byJob = seconds;
                for (qsizetype job = 0; job < byJob.size(); ++job) {
                    // A track is as long as the sheet says, not as its album.
                    if (const std::optional<CueTrack> &track = m_files.at(m_jobFiles.at(job)).track)
                        byJob[job] = track->seconds;
                    byFile[m_jobFiles.at(job)] = byJob.at(job);
                }
                if (m_choices.timeLeft)
                    m_timeLeft.setDurations(byFile);
                m_progress.setDurations(byFile);
                if (m_run)
                    m_run->setLengths(byJob);
            });
    }
}

void Batch::cancel()
{
    switch (m_phase) {
    case Phase::ReadingTags:
    case Phase::Foretelling:
        m_sheets.reset();
        m_tags.reset();
        m_problems.reset();
        m_cancelled = true;
        for (BatchFile &file : m_files)
            if (file.state == FileState::Waiting) {
                file.state = FileState::Cancelled;
                file.reason = tr("Cancelled before it started");
            }
        m_phase = Phase::Finished;
        emit finished();
        return;
    case Phase::Running:
        m_cancelled = true;
        m_phase = Phase::Stopping;
        emit progressChanged(0.0);
        m_run->cancel();
        return;
    default:
        return;
    }
}

void Batch::setState(int index, FileState state)
{
    m_files[index].state = state;
    emit fileChanged(index);
    if (isEnd(state))
        emit fileEnded(index);
}

void Batch::jobStarted(int job)
{
    m_startedAt[job] = m_clock.elapsed();
    const int index = m_jobFiles.at(job);
    m_files[index].fraction = -1;
    setState(index, FileState::Converting);
}

void Batch::jobProgress(int job, double fraction)
{
    const int index = m_jobFiles.at(job);
    m_files[index].fraction = fraction;
    m_timeLeft.setProgress(index, fraction);
    m_progress.setFraction(index, fraction);
    emit fileChanged(index);
    if (m_phase == Phase::Running)
        emit progressChanged(percent());
}

void Batch::conversionDone(int job)
{
    const int index = m_jobFiles.at(job);
    m_progress.setEnded(index);
    if (m_files.at(index).state == FileState::Converting)
        setState(index, FileState::Checking);
}

void Batch::jobEnded(int job, const BatchRun::JobEnd &end)
{
    const int index = m_jobFiles.at(job);
    BatchFile &file = m_files[index];
    file.seconds = (m_clock.elapsed() - m_startedAt.at(job)) / 1000.0;
    file.reason = end.detail;
    file.warnings = end.warnings;
    if (!end.output.isEmpty())
        file.output = end.output;
    m_timeLeft.setEnded(index, end.result == BatchRun::Result::Converted ||
                                   end.result == BatchRun::Result::Failed);
    FileState state = FileState::Failed;
    switch (end.result) {
    case BatchRun::Result::Converted:
        state = end.warnings.isEmpty() ? FileState::Converted : FileState::ConvertedWithWarnings;
        break;
    case BatchRun::Result::Cancelled:
        state = FileState::Cancelled;
        break;
    case BatchRun::Result::Failed:
        state = FileState::Failed;
        break;
    case BatchRun::Result::NotStarted:
        state = FileState::NotStarted;
        break;
    }
    setState(index, state);
}

void Batch::runFinished()
{
    // Every file is accounted for, also those the batch never reached: marked as it ends, and
    // told with its summary rather than one by one.
    m_phase = Phase::Finished;
    const bool couldNot = couldNotStart();
    const QString why = !couldNot ? tr("Cancelled before it started")
                        : m_run->soxMissing()
                            ? tr("Not started: SoX was not found")
                            : tr("Not started: the program's worker process could not be started");
    for (const int index : std::as_const(m_jobFiles)) {
        BatchFile &file = m_files[index];
        if (isEnd(file.state))
            continue;
        file.reason = why;
        setState(index, couldNot ? FileState::NotStarted : FileState::Cancelled);
    }
    m_durations.reset();
    end();
}

void Batch::end()
{
    m_phase = Phase::Finished;
    emit progressChanged(0.0);
    emit finished();
}

double Batch::percent() const
{
    if (m_phase != Phase::Running)
        return 0.0;
    return m_progress.percent();
}

std::optional<double> Batch::secondsLeft() const
{
    if (m_phase != Phase::Running)
        return std::nullopt;
    return m_timeLeft.secondsLeft(elapsedSeconds());
}

QString Batch::leftoversText() const
{
    if (m_leftoversRemoved <= 0)
        return {};
    return m_leftoversRemoved == 1
               ? tr("Removed 1 file left by an earlier run that stopped")
               : tr("Removed %1 files left by an earlier run that stopped").arg(m_leftoversRemoved);
}

QString Batch::statusText() const
{
    QString status = tr("%1 of %n files", nullptr, int(m_files.size())).arg(conversionsEnded());
    if (const auto left = secondsLeft())
        status += QStringLiteral(" · ") + TimeLeft::describe(*left);
    if (m_leftoversRemoved > 0)
        status += QStringLiteral(" · ") + leftoversText();
    return status;
}

QString Batch::summaryText() const
{
    const int warned = count(FileState::ConvertedWithWarnings);
    QString summary = tr("%n converted", nullptr, count(FileState::Converted) + warned);
    if (warned > 0)
        summary += tr(" (%n with warnings)", nullptr, warned);
    if (const int n = count(FileState::Failed); n > 0)
        summary += tr(", %n failed", nullptr, n);
    if (const int n = count(FileState::Skipped); n > 0)
        summary += tr(", %n skipped", nullptr, n);
    if (const int n = count(FileState::Refused); n > 0)
        summary += tr(", %n refused", nullptr, n);
    if (const int n = count(FileState::LeftOut); n > 0)
        summary += tr(", %n left out", nullptr, n);
    if (const int n = count(FileState::Cancelled); n > 0)
        summary += tr(", %n cancelled", nullptr, n);
    if (const int n = count(FileState::NotStarted); n > 0)
        summary += tr(", %n not started", nullptr, n);
    summary += tr(" in %1 s").arg(QLocale().toString(elapsedSeconds(), 'f', 1));
    if (m_leftoversRemoved > 0)
        summary += QStringLiteral(" · ") + leftoversText();
    return m_cancelled ? tr("Cancelled: %1").arg(summary) : summary;
}

QString Batch::dryRunSummaryText() const
{
    if (const int failing = count(FileState::Failed); failing > 0)
        return tr("%1 to convert, %2 would fail, %3 skipped, %4 refused (dry run)")
            .arg(count(FileState::Planned))
            .arg(failing)
            .arg(count(FileState::Skipped))
            .arg(count(FileState::Refused) + count(FileState::LeftOut));
    return tr("%1 to convert, %2 skipped, %3 refused (dry run)")
        .arg(count(FileState::Planned))
        .arg(count(FileState::Skipped))
        .arg(count(FileState::Refused) + count(FileState::LeftOut));
}

QList<qint64> Batch::workerIds() const
{
    return m_run ? m_run->workerIds() : QList<qint64>();
}

QString Batch::folderProblem(const QString &folder)
{
    QString existing = folder;
    while (!NativePath::exists(existing) && existing.size() > 1)
        existing = NativePath::folderOf(existing);
    const QString shown = NativePath::display(folder);
    if (!NativePath::isDirectory(existing))
        return existing == folder ? tr("%1 is not a folder").arg(shown)
                                  : tr("%1 cannot be made: %2 is not a folder")
                                        .arg(shown, NativePath::display(existing));
    if (access(NativePath::encode(existing).constData(), W_OK | X_OK) != 0)
        return existing == folder ? tr("cannot write to the output folder %1").arg(shown)
                                  : tr("%1 cannot be made: cannot write to %2")
                                        .arg(shown, NativePath::display(existing));
    return {};
}
