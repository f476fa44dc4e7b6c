// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch.h"

#include "AudioFiles.h"
#include "BatchOutputs.h"
#include "BatchWords.h"
#include "CueAlbums.h"
#include "InputDurations.h"
#include "InputProblems.h"
#include "InputSheets.h"
#include "InputTags.h"
#include "LossyTypes.h"
#include "NameLimits.h"
#include "NativePath.h"
#include "OtherFiles.h"
#include "Shards.h"
#include "SoxCommand.h"
#include "SyncSession.h"

#include <QCryptographicHash>
#include <QSet>
#include <algorithm>
#include <unistd.h>

namespace
{

// The four states listed are the ones a file can still leave by itself; whatever falls to the
// default is an end. A new state in FileState therefore counts as an end until it is named here,
// and setState would emit fileEnded for it.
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

// The list is moved into m_files first and the two meters take their size from the member, so
// m_files has to be declared before m_progress and m_timeLeft: members are initialised in the
// order of their declaration.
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

// Lets the sync session begin its work before plan() is called. A second call does nothing, as
// m_sync is set by then; without any call, lookForSync starts the session itself.
void Batch::prepare()
{
    if (m_choices.sync && !m_sync && m_phase == Phase::Idle)
        startSync();
}

// Accepted only before planning: from then on jobs, sync inputs and removals refer to files by
// their position in m_files, and a new list would leave those numbers pointing at other files. The
// key index and both meters are made anew, since they belong to the old list.
void Batch::setFiles(QList<BatchFile> files, QStringList walkedFolders, QSet<QString> filledFolders)
{
    if (m_phase != Phase::Idle)
        return;
    m_files = std::move(files);
    m_choices.walkedFolders = std::move(walkedFolders);
    m_choices.filledFolders = std::move(filledFolders);
    m_byKey.clear();
    for (int i = 0; i < m_files.size(); ++i)
        m_byKey.insert(m_files.at(i).key, i);
    m_progress = BatchProgress(m_files.size());
    m_timeLeft = TimeLeft(m_files.size());
}

Batch::~Batch() = default;

// The pointer leads into m_files and holds only until that list changes: setFiles and split
// replace it, while the other files found and the planned removals are appended to it. Null for an
// unknown key.
const BatchFile *Batch::fileByKey(quint64 key) const
{
    const auto found = m_byKey.constFind(key);
    return found == m_byKey.cend() ? nullptr : &m_files.at(found.value());
}

// Planned is not busy: the batch then waits for its owner to call run() or finishDryRun(). Idle
// and Finished are the other two phases that are not.
bool Batch::isBusy() const
{
    return m_phase == Phase::Looking || m_phase == Phase::ReadingTags ||
           m_phase == Phase::Foretelling || m_phase == Phase::Running || m_phase == Phase::Stopping;
}

QString Batch::syncTrouble() const
{
    return m_sync ? m_sync->trouble() : QString();
}

int Batch::count(FileState state) const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(),
                             [state](const BatchFile &file) { return file.state == state; }));
}

// Counts waiting files only, so it answers how many outputs would be replaced between planned()
// and the start. A file leaves the count as soon as its job starts.
int Batch::replacing() const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(), [](const BatchFile &file) {
        return file.state == FileState::Waiting && file.replaces;
    }));
}

// A file in Checking has its conversion behind it and counts, though its job has not ended. Files
// that planning settled, such as skipped or refused ones, count as well, because their states are
// ends.
int Batch::conversionsEnded() const
{
    return int(std::count_if(m_files.cbegin(), m_files.cend(), [](const BatchFile &file) {
        return file.state == FileState::Checking || isEnd(file.state);
    }));
}

// False until run() has made a BatchRun. runFinished uses it to choose between "not started" and
// "cancelled", and syncRemovals to leave the old outputs alone.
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

// Decides how each waiting file is made and then takes one of two ways to planned(). A sync goes
// through lookForSync, syncLooked and syncNamed; any other batch reads cue sheets and tags as far
// as the choices need them and ends in name(). It may return long before that, as the steps go on
// from signals.
void Batch::plan()
{
    if (m_phase != Phase::Idle)
        return;
    // findOtherFiles calls plan() again when it is done. m_othersFound makes that second call pass
    // here instead of looking once more.
    if (!m_choices.alsoCopy.isEmpty() && !m_othersFound) {
        findOtherFiles();
        return;
    }
    m_jobFiles.clear();
    const bool lossyOut = LossyTypes::isLossyOutput(m_choices.outputTypeTitle);
    for (int i = 0; i < m_files.size(); ++i) {
        BatchFile &file = m_files[i];
        if (file.state != FileState::Waiting)
            continue;
        // With copyLossy set, a lossy input going to a lossy output type is copied, while a
        // lossless input in the same batch is still converted. Extra files are copied whatever the
        // choices say.
        if (file.extra || (m_choices.copyLossy && lossyOut && LossyTypes::isLossyInput(file.input)))
            file.kind = WorkerProtocol::JobKind::Copy;
        m_jobFiles << i;
    }
    if (m_choices.sync) {
        lookForSync();
        return;
    }
    // Reads m_jobFiles when it is called, not when it is made: split() rebuilds that list after
    // the sheets are read, and the positions from before the split would no longer fit.
    const auto goOn = [this] {
        readTags(m_jobFiles, [this](const QHash<int, TagNaming::Fields> &tags) { name(tags); });
    };
    const QList<int> albums = m_choices.splitCue
                                  ? CueAlbums::toRead(m_files, m_jobFiles, m_choices.inputOptions)
                                  : QList<int>();
    if (albums.isEmpty()) {
        goOn();
        return;
    }
    m_phase = Phase::ReadingTags;
    readSheets(albums, goOn);
}

void Batch::readSheets(const QList<int> &albums, const std::function<void()> &then)
{
    // Many albums are read by several workers at once, as many as convert at once: the batch
    // cannot start before the last sheet is known.
    const qsizetype parts =
        std::clamp<qsizetype>(albums.size() / 32, 1, std::max(1, m_choices.slotCount));
    // Shared by the readers' handlers: each part writes its sheets into its own place, and the
    // last one to answer puts them together. The readers may therefore finish in any order.
    const auto read = std::make_shared<QList<QList<AlbumSheet>>>(parts);
    const auto left = std::make_shared<qsizetype>(parts);
    for (qsizetype part = 0; part < parts; ++part) {
        // The bounds are worked out so that the parts meet without gap or overlap. 100 albums with
        // 8 slots give 100 / 32 = 3 parts: 0 to 33, 33 to 66 and 66 to 100. 200 albums with 4
        // slots would give 6, held down to 4 parts of 50.
        const qsizetype first = part * albums.size() / parts;
        const qsizetype end = (part + 1) * albums.size() / parts;
        auto reader =
            std::make_unique<InputSheets>(m_platform, inputsOf(albums.mid(first, end - first)),
                                          SoxCommand::typeWord(m_choices.inputOptions));
        connect(reader.get(), &InputSheets::read, this,
                [this, albums, then, read, left, part](const QList<AlbumSheet> &sheets) {
                    (*read)[part] = sheets;
                    if (--*left > 0)
                        return;
                    // One of these readers is emitting the signal being handled, and its
                    // connection owns this lambda with all it captured. Deleting it at once would
                    // pull both away in mid-call, so the readers are left to the event loop. The
                    // other readers in this class are let go in the same way.
                    for (std::unique_ptr<InputSheets> &done : m_sheets)
                        done.release()->deleteLater();
                    m_sheets.clear();
                    // Joined by part number, which brings the sheets back into the order of
                    // albums, as split() pairs the two lists.
                    QList<AlbumSheet> all;
                    all.reserve(albums.size());
                    for (const QList<AlbumSheet> &some : std::as_const(*read))
                        all += some;
                    split(albums, all);
                    then();
                });
        m_sheets.push_back(std::move(reader));
    }
}

// Sets the key in both places: fileByKey looks in m_byKey alone and would not find a key written
// only into the file.
void Batch::setKey(qsizetype index, quint64 key)
{
    m_files[index].key = key;
    m_byKey.insert(key, int(index));
}

// Replaces the file list, so each number kept from before is void. The jobs are gathered again
// from the files that wait, and the meters are sized for the new count. Runs before the planning
// goes on, which relies on the new positions.
void Batch::split(const QList<int> &albums, const QList<AlbumSheet> &sheets)
{
    m_files = CueAlbums::split(m_files, albums, sheets);
    m_byKey.clear();
    m_jobFiles.clear();
    for (int i = 0; i < m_files.size(); ++i) {
        // Where several entries carry one key, it keeps leading to the first of them; inserting
        // without this test would leave it at the last.
        if (!m_byKey.contains(m_files.at(i).key))
            m_byKey.insert(m_files.at(i).key, i);
        if (m_files.at(i).state == FileState::Waiting)
            m_jobFiles << i;
    }
    m_progress = BatchProgress(m_files.size());
    m_timeLeft = TimeLeft(m_files.size());
}

// Looks once in each folder that holds a waiting input, then adds what it finds as extra files and
// plans again. The folders and roots lists run in parallel, and the answer comes in the same
// order. A folder takes the root of the first file met in it.
void Batch::findOtherFiles()
{
    m_phase = Phase::Looking;
    QStringList folders;
    QStringList roots;
    QSet<QString> seen;
    for (const BatchFile &file : std::as_const(m_files))
        if (file.state == FileState::Waiting)
            if (const QString folder = NativePath::folderOf(file.input); !seen.contains(folder)) {
                seen.insert(folder);
                folders << folder;
                roots << file.root;
            }
    m_others = std::make_unique<OtherFiles>(m_platform, folders, m_choices.alsoCopy);
    connect(m_others.get(), &OtherFiles::read, this,
            [this, folders, roots](const QList<QList<OtherFiles::Found>> &found) {
                m_others.release()->deleteLater();
                for (qsizetype i = 0; i < found.size(); ++i)
                    for (const OtherFiles::Found &other : found.at(i)) {
                        BatchFile file;
                        file.input = folders.at(i) + QLatin1Char('/') + other.name;
                        file.root = roots.at(i);
                        file.size = other.stamp.size;
                        file.stamp = other.stamp;
                        file.extra = true;
                        // It falls to the shard its own path does, as an input does.
                        const QString key =
                            file.root.isEmpty() ? file.input : file.input.mid(file.root.size() + 1);
                        // With the root "/m", the file "/m/A/cover.jpg" is judged by
                        // "A/cover.jpg", so the shard does not depend on where the tree is
                        // mounted. Without shards, each file found is taken.
                        if (m_choices.shards <= 1 ||
                            Shards::shardOf(key, m_choices.shards) == m_choices.shard)
                            m_files.append(file);
                    }
                m_progress = BatchProgress(m_files.size());
                m_timeLeft = TimeLeft(m_files.size());
                m_othersFound = true;
                // plan() turns away any phase but Idle, so the phase has to go back before the
                // call.
                m_phase = Phase::Idle;
                plan();
            });
}

// Hands the tags to then, keyed by position in m_files. They are read only if names or album
// groups are made from them, and not for extra files or cue tracks. With nothing to read, then
// runs before this returns and the phase stays as it was, so a caller must have its own state
// ready before calling.
void Batch::readTags(const QList<int> &indexes,
                     const std::function<void(const QHash<int, TagNaming::Fields> &)> &then)
{
    QList<int> named;
    if (m_choices.placement == OutputNaming::Placement::NamedFromTags ||
        (m_choices.replayGain && m_choices.albumsByTags))
        for (const int index : indexes)
            if (!m_files.at(index).extra && !m_files.at(index).track)
                named << index;
    if (named.isEmpty()) {
        then({});
        return;
    }
    m_phase = Phase::ReadingTags;
    m_tags = std::make_unique<InputTags>(m_platform, inputsOf(named),
                                         SoxCommand::typeWord(m_choices.inputOptions));
    connect(m_tags.get(), &InputTags::read, this,
            [this, named, then](const QList<TagNaming::Fields> &fields) {
                m_tags.release()->deleteLater();
                QHash<int, TagNaming::Fields> tags;
                // value() gives empty fields for a file the answer does not reach, so each file
                // asked about has an entry.
                for (qsizetype i = 0; i < named.size(); ++i)
                    tags.insert(named.at(i), fields.value(i));
                then(tags);
            });
}

// Settles the output of each job in a batch without sync, then turns the jobs that cannot or need
// not run into skipped or refused files. wanted, resolved and m_jobFiles share their positions,
// which is why m_jobFiles is replaced only after the loop.
void Batch::name(const QHash<int, TagNaming::Fields> &tags)
{
    // The inputs of the whole batch are gathered, those of files no longer waiting too, so that a
    // wanted output can be recognised as some file's input even if that file gets no job.
    QSet<QString> every;
    for (const BatchFile &file : std::as_const(m_files))
        every.insert(file.input);
    const QStringList wanted = BatchOutputs::wanted(m_choices, m_files, m_jobFiles, tags);
    const QList<OutputNaming::Resolved> resolved =
        OutputNaming::resolve(wanted, every, m_choices.whenTaken, NativePath::exists);
    QList<int> converted;
    const AlbumGain::Grouping grouping =
        m_choices.albumsByTags ? AlbumGain::Grouping::Tags : AlbumGain::Grouping::Folder;
    for (qsizetype i = 0; i < m_jobFiles.size(); ++i) {
        BatchFile &file = m_files[m_jobFiles.at(i)];
        const OutputNaming::Resolved &named = resolved.at(i);
        // A copy is its input's bytes: no gain is measured or written into it.
        const QString album =
            m_choices.replayGain && file.kind != WorkerProtocol::JobKind::Copy
                ? AlbumGain::albumOf(
                      file.input, BatchOutputs::fieldsOf(m_files, m_jobFiles.at(i), tags), grouping)
                : QString();
        file.output = named.output;
        file.replaces = named.replaces;
        file.wasAnInput = named.wasAnInput;
        file.numberedFrom = named.numberedFrom;
        file.number = named.number;
        // A skipped file has its reason already, so the length of its name is not asked about. For
        // the others an empty text means that the name can be used.
        const QString problem =
            named.skip ? QString() : NameLimits::problem(NativePath::encode(named.output));
        if (named.skip) {
            file.state = FileState::Skipped;
            file.reason = tr("%1 exists").arg(named.output);
            // The track belongs to an album but will not be measured with it. The run is given its
            // album and bare file name through m_absentTracks, so it knows that the album is not
            // whole.
            if (!album.isEmpty())
                m_absentTracks.append({album, file.input.section(QLatin1Char('/'), -1)});
        } else if (!problem.isEmpty()) {
            // Refused before anything is made for it, not failed after it was converted.
            file.state = FileState::Refused;
            file.reason = problem;
            if (!album.isEmpty())
                m_absentTracks.append({album, file.input.section(QLatin1Char('/'), -1)});
        } else {
            // The two lists grow together: the album at a position belongs to the job at the same
            // position, and an empty one stands for a job without album gain. Skipped and refused
            // files must enter neither.
            converted << m_jobFiles.at(i);
            m_albumOfJob << album;
        }
    }
    m_jobFiles = converted;
    m_phase = Phase::Planned;
    emit planned();
}

// Ends a planned batch without making anything. Copies are settled at once, planned removals get
// the text and state a run would give them, and the conversions wait for InputProblems. finished()
// comes with its answer.
void Batch::finishDryRun()
{
    if (m_phase != Phase::Planned)
        return;
    // Only conversions are foretold: a copy reads no audio.
    QList<int> foretold;
    for (const int index : std::as_const(m_jobFiles)) {
        if (m_files.at(index).kind == WorkerProtocol::JobKind::Copy)
            m_files[index].state = FileState::Planned;
        else
            foretold << index;
    }
    // What a sync would remove or keep, as the run would say it.
    if (m_sync)
        for (int i = 0; i < m_sync->plannedRemovals().size(); ++i) {
            // Something already gone is told as removed, like something that would be removed now;
            // any other ending means that the output stays.
            const SyncPlan::Ending ending = m_sync->plannedRemovals().at(i).ending;
            BatchFile &file = m_files[m_removalFile.value(i)];
            file.reason = m_sync->endingText(i);
            file.state =
                ending == SyncPlan::Ending::Remove || ending == SyncPlan::Ending::AlreadyGone
                    ? FileState::Removed
                    : FileState::Kept;
        }
    m_phase = Phase::Foretelling;
    m_problems = std::make_unique<InputProblems>(m_platform, inputsOf(foretold),
                                                 SoxCommand::typeWord(m_choices.inputOptions));
    connect(m_problems.get(), &InputProblems::read, this,
            [this, foretold](const QStringList &problems) {
                m_problems.release()->deleteLater();
                for (qsizetype job = 0; job < foretold.size(); ++job) {
                    BatchFile &file = m_files[foretold.at(job)];
                    // An empty text, also where the answer is shorter than the list, means that no
                    // problem was found and the file stays Planned. Any other text foretells a
                    // failure and becomes its reason.
                    file.reason = problems.value(job);
                    file.state = file.reason.isEmpty() ? FileState::Planned : FileState::Failed;
                }
                m_phase = Phase::Finished;
                emit finished();
            });
}

// Starts what was planned. Jobs are numbered by their position in m_jobFiles, and the run's
// signals carry that number, so m_jobFiles must not change until runFinished has gone through it.
void Batch::run()
{
    if (m_phase != Phase::Planned)
        return;
    m_phase = Phase::Running;
    // The clock has run since construction. Started again here, it leaves planning and any wait
    // for an answer out of elapsedSeconds() and of the estimate.
    m_clock.restart();
    // What needs no conversion is done from the start.
    for (int i = 0; i < m_files.size(); ++i)
        if (m_files.at(i).state != FileState::Waiting || m_files.at(i).removal >= 0) {
            // A removal is left out of the conversions whatever its state, as no job will ever end
            // it. The false tells the estimate that the file took no conversion.
            m_progress.setEnded(i);
            m_timeLeft.setEnded(i, false);
        }
    // A sync with nothing to make may still have outputs to remove, and its session has to be
    // closed, so it ends by way of syncRemovals. Any other batch emits finished() before this
    // returns.
    if (m_jobFiles.isEmpty()) {
        if (m_sync)
            syncRemovals();
        else
            end();
        return;
    }
    QList<BatchJob> jobs;
    jobs.reserve(m_jobFiles.size());
    for (const int index : std::as_const(m_jobFiles)) {
        const BatchFile &file = m_files.at(index);
        BatchJob job{file.input, file.output,       file.replaces,
                     file.size,  file.numberedFrom, file.number};
        job.kind = file.kind;
        job.track = file.track;
        if (m_sync) {
            // Its name is claimed in the manifest: taken meanwhile, it is not made under
            // another one that nothing would know of.
            job.exactName = true;
            // A new output under another name takes the place of an older one. The run gets the
            // old path with the stamp recorded for it, and tells in supersededRemoved and
            // supersededKept what became of it; syncEnded turns that into words.
            const auto &naming = m_sync->namings().value(m_syncInput.value(index));
            if (naming && naming->superseded) {
                job.supersedes =
                    m_choices.outputFolder + QLatin1Char('/') + naming->superseded->output;
                job.superseded = naming->superseded->stamp;
            }
        }
        jobs.append(job);
    }
    // Indexed by job, not by file, like m_albumOfJob.
    m_startedAt = QList<qint64>(jobs.size(), 0);
    BatchRun::Command command{m_choices.inputOptions,  m_choices.outputOptions,
                              m_choices.niceIncrement, m_choices.keepTags,
                              m_choices.verifyAll,     m_choices.replayGain,
                              m_choices.normalizeTo,   m_albumOfJob,
                              m_absentTracks,          m_choices.stallSeconds};
    command.inputTime = m_choices.sync;
    command.hashInputs = m_choices.sync && m_choices.checksum;
    command.forDevices = m_choices.forDevices;
    m_run = std::make_unique<BatchRun>(m_platform, m_console, m_client, std::move(jobs),
                                       std::move(command), m_choices.slotCount);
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
    // start() can already have brought the run to its end, and runFinished has then passed the
    // place where m_durations is dropped. A reader made now would outlive the work it was meant
    // for.
    if (m_phase != Phase::Running || !m_run->isRunning())
        return;
    // Read while the first files convert: the estimate waits for them, the batch does not.
    if (m_choices.timeLeft || m_choices.slotCount > 1) {
        m_durations = std::make_unique<InputDurations>(
            m_platform, inputsOf(m_jobFiles), SoxCommand::typeWord(m_choices.inputOptions));
        connect(
            m_durations.get(), &InputDurations::read, this, [this](const QList<double> &seconds) {
                // The meters count by file and the run by job, so the answer is laid out twice.
                // Jobs for files 0 and 3 of four, lasting 200 and 180 seconds, give 200, -1, -1,
                // 180 by file; -1 marks a length that is not known.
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

// Before the run there is nothing to wait for: the batch is finished when this returns. Once files
// convert, it only asks the run to stop, and the end comes through runFinished. In Idle, Planned,
// Stopping and Finished it does nothing.
void Batch::cancel()
{
    switch (m_phase) {
    case Phase::Looking:
    case Phase::ReadingTags:
    case Phase::Foretelling:
        // Destroying the readers and the session cuts their connections, so no late answer can
        // carry the planning on after the batch has finished.
        m_sheets.clear();
        m_tags.reset();
        m_others.reset();
        m_sync.reset();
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
        // Set before the run is told: signals it sends while stopping then find a phase other than
        // Running, and no percentage appears again after the 0 sent here.
        m_phase = Phase::Stopping;
        emit progressChanged(0.0);
        m_run->cancel();
        return;
    default:
        return;
    }
}

// Listeners hear of the change first and of the end second, and find the new state in the file
// both times. Reason, output and warnings have to be filled in before the call for the same
// reason.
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
    // Below zero until the first jobProgress, which sets it apart from a conversion that stands at
    // 0.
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
    // The file's own progress is still told while the batch stops; the total is not.
    if (m_phase == Phase::Running)
        emit progressChanged(percent());
}

void Batch::conversionDone(int job)
{
    const int index = m_jobFiles.at(job);
    // The progress counts the file as done when its conversion is, while the time estimate waits
    // for jobEnded. The state moves on from Converting alone, so a file that has reached another
    // one is not taken back to Checking.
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
    // Has to stand between the warnings and the choice of state: syncEnded may add a warning, such
    // as an old output that was kept, and the file then ends as ConvertedWithWarnings.
    if (m_sync)
        syncEnded(index, end);
    // The run may have placed the output under another name than planned; an empty one leaves the
    // planned name standing.
    if (!end.output.isEmpty())
        file.output = end.output;
    // Converted and failed jobs are told to the estimate as work that was done; cancelled ones and
    // those not started are not.
    m_timeLeft.setEnded(index, end.result == BatchRun::Result::Converted ||
                                   end.result == BatchRun::Result::Failed);
    FileState state = FileState::Failed;
    switch (end.result) {
    case BatchRun::Result::Converted:
        state = file.warnings.isEmpty() ? FileState::Converted : FileState::ConvertedWithWarnings;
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
        // The session still holds a name for this input. It has to hear that nothing was placed
        // there before syncRemovals closes it.
        if (m_sync)
            m_sync->notPlaced(m_syncInput.value(index));
        setState(index, couldNot ? FileState::NotStarted : FileState::Cancelled);
    }
    m_durations.reset();
    // The batch is not over yet: syncRemovals closes the session sooner or later, and its closed
    // signal leads to end().
    if (m_sync) {
        syncRemovals();
        return;
    }
    end();
}

// The phase changes first, so whoever handles these signals finds isBusy() false and percent() at
// 0.
void Batch::end()
{
    m_phase = Phase::Finished;
    emit progressChanged(0.0);
    emit finished();
}

// 0 outside Running, also while stopping, when the meter itself may hold more.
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
    return BatchWords::leftovers(m_leftoversRemoved);
}

QString Batch::statusText() const
{
    return BatchWords::status(*this);
}

QString Batch::summaryText() const
{
    return BatchWords::summary(*this);
}

QString Batch::dryRunSummaryText() const
{
    return BatchWords::dryRunSummary(*this);
}

QList<qint64> Batch::workerIds() const
{
    return m_run ? m_run->workerIds() : QList<qint64>();
}

// Gives the reason why outputs cannot go into the folder, or an empty text. The folder need not
// exist: for "/out/a/b" with only "/out" there, the loop climbs to "/out" and that one is tested.
// It stops at a path of one character, so "/" ends it.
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
    // Making an entry in a folder takes both the right to write to it and the right to pass
    // through it.
    if (access(NativePath::encode(existing).constData(), W_OK | X_OK) != 0)
        return existing == folder ? tr("cannot write to the output folder %1").arg(shown)
                                  : tr("%1 cannot be made: cannot write to %2")
                                        .arg(shown, NativePath::display(existing));
    return {};
}

// Connects the session's steps to the batch: looked, named, then removed for each old output, and
// removalsDone, which closes it. prepare() comes last, so that a signal sent from within it is
// heard.
void Batch::startSync()
{
    SyncSession::Setup setup;
    setup.outputFolder = m_choices.outputFolder;
    setup.shard = m_choices.shard;
    setup.shards = m_choices.shards;
    setup.dryRun = m_choices.dryRun;
    setup.checksum = m_choices.checksum;
    m_sync = std::make_unique<SyncSession>(m_platform, std::move(setup));
    connect(m_sync.get(), &SyncSession::waiting, this, &Batch::noticed);
    connect(m_sync.get(), &SyncSession::looked, this, &Batch::syncLooked);
    connect(m_sync.get(), &SyncSession::named, this, &Batch::syncNamed);
    connect(m_sync.get(), &SyncSession::failed, this, &Batch::syncFailed);
    connect(m_sync.get(), &SyncSession::removed, this,
            [this](int removal, const SyncSession::Removed &removed) {
                syncRemoved(removal, int(removed.outcome), removed.why);
            });
    connect(m_sync.get(), &SyncSession::removalsDone, this, [this] { m_sync->close(); });
    // The batch's end may take the session with it: not from inside its own signal.
    connect(m_sync.get(), &SyncSession::closed, this, &Batch::end, Qt::QueuedConnection);
    m_sync->prepare();
}

// Turns the jobs into the session's inputs, each with a key that is its path below its root, and
// asks the session to compare them with what was made before. syncLooked takes up the answer.
void Batch::lookForSync()
{
    m_phase = Phase::Looking;
    QHash<QString, QString> walked;
    for (const QString &folder : m_choices.walkedFolders) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        // "/home/m/Rock" is entered as "Rock" with the parent "/home/m", the same root its files
        // carry. A folder without "/" gets an empty parent, which the max provides for.
        walked.insert(folder.mid(slash + 1), folder.left(std::max<qsizetype>(slash, 0)));
    }
    QSet<QString> filled;
    QString lastRoot;
    QString lastScope;
    bool keysMayRepeat = false;
    QByteArray fingerprints[3];
    QList<SyncSession::Input> inputs;
    inputs.reserve(m_jobFiles.size());
    m_syncInput = QList<int>(m_files.size(), -1);
    for (const int index : std::as_const(m_jobFiles)) {
        const BatchFile &file = m_files.at(index);
        const QString key = file.root.isEmpty() ? file.input : file.input.mid(file.root.size() + 1);
        // The files of one folder follow each other: its first names are looked at once.
        if (!file.root.isEmpty() && (file.root != lastRoot || !key.startsWith(lastScope) ||
                                     key.at(lastScope.size()) != QLatin1Char('/'))) {
            // The test above also asks for a "/" after the scope: after "Rock/a.flac", the key
            // "Rockabilly/b.flac" starts with "Rock" too, but belongs to another folder and has to
            // be looked at.
            lastRoot = file.root;
            lastScope = SyncPlan::scopeOf(key);
            // Two walked folders of one name give their files the same keys.
            if (const auto known = walked.constFind(lastScope); known == walked.cend())
                walked.insert(lastScope, file.root);
            else if (*known != file.root)
                keysMayRepeat = true;
            filled.insert(lastScope);
        }
        // Leads from a file's position to its input in the session. Files that are not part of the
        // sync keep -1.
        m_syncInput[index] = int(inputs.size());
        // One fingerprint for each kind of file: the choices are the batch's.
        const int kind = file.extra ? 2 : file.kind == WorkerProtocol::JobKind::Copy ? 1 : 0;
        if (fingerprints[kind].isEmpty())
            fingerprints[kind] = BatchOutputs::fingerprint(m_choices, file);
        inputs.append({key, file.input, file.stamp, fingerprints[kind]});
    }
    if (!m_sync)
        startSync();
    // Filled folders given with the choices go before those gathered here, which come from the
    // waiting files alone.
    m_sync->look(std::move(inputs), std::move(walked),
                 m_choices.filledFolders.isEmpty() ? filled : m_choices.filledFolders,
                 keysMayRepeat);
}

// Sorts the jobs by what the session found. Unchanged files and repeated keys are settled here,
// and just the rest, m_makes, has its tags read and is given names.
void Batch::syncLooked()
{
    const QList<SyncPlan::Look> &looks = m_sync->looks().looks;
    m_makes.clear();
    for (const int index : std::as_const(m_jobFiles)) {
        const SyncPlan::Look &look = looks.at(m_syncInput.value(index));
        BatchFile &file = m_files[index];
        if (look.why == SyncPlan::Why::Unchanged) {
            file.state = FileState::Unchanged;
            file.output = m_choices.outputFolder + QLatin1Char('/') + look.row->output;
        } else if (look.why == SyncPlan::Why::SameKey) {
            file.state = FileState::Refused;
            file.reason = tr("an added folder of the same name holds a file of the same path: a "
                             "sync keeps the first");
        } else {
            m_makes << index;
        }
    }
    readTags(m_makes, [this](const QHash<int, TagNaming::Fields> &tags) {
        const QStringList wanted = BatchOutputs::wanted(m_choices, m_files, m_makes, tags);
        // One place for each input of the session, not for each file to be made: those that need
        // no name stay empty. With the output folder "/out", a wanted "/out/Rock/a.mp3" is handed
        // over as "Rock/a.mp3".
        QStringList relative(m_sync->inputs().size());
        for (qsizetype i = 0; i < m_makes.size(); ++i)
            relative[m_syncInput.value(m_makes.at(i))] =
                wanted.at(i).mid(m_choices.outputFolder.size() + 1);
        // readTags may have moved the phase to ReadingTags; the session is at work again until it
        // answers with named.
        m_phase = Phase::Looking;
        m_sync->name(relative);
    });
}

// Makes the final job list from the files that were given a name, then appends a file for each
// planned removal. Appending keeps the positions in m_jobFiles and m_syncInput valid.
void Batch::syncNamed()
{
    const QString folder = m_choices.outputFolder + QLatin1Char('/');
    m_jobFiles.clear();
    for (const int index : std::as_const(m_makes)) {
        BatchFile &file = m_files[index];
        const auto &naming = m_sync->namings().value(m_syncInput.value(index));
        if (!naming)
            continue;
        file.output = folder + naming->output;
        file.replaces = naming->replaces;
        if (const QString problem = NameLimits::problem(NativePath::encode(file.output));
            !problem.isEmpty()) {
            // Refused before anything is made for it; its name goes back.
            file.state = FileState::Refused;
            file.reason = problem;
            m_sync->notPlaced(m_syncInput.value(index));
            continue;
        }
        // Added for a dry run only: in a real one jobEnded replaces the warnings with the run's,
        // and syncEnded adds this text afterwards.
        if (m_choices.dryRun && !naming->keptAsEdited.isEmpty())
            file.warnings << tr("%1 was changed since it was made: it is kept as it is, and the "
                                "new output is %2")
                                 .arg(NativePath::display(folder + naming->keptAsEdited),
                                      NativePath::display(file.output));
        m_jobFiles << index;
    }
    const QList<SyncPlan::Removal> &removals = m_sync->plannedRemovals();
    for (int i = 0; i < removals.size(); ++i) {
        BatchFile entry;
        entry.input = m_sync->inputPathOf(removals.at(i).key);
        entry.output = folder + removals.at(i).output;
        entry.removal = i;
        // The session speaks of removals by number; this leads back to the file that shows one, in
        // finishDryRun and syncRemoved.
        m_removalFile.insert(i, int(m_files.size()));
        m_files.append(entry);
    }
    if (!removals.isEmpty()) {
        m_progress = BatchProgress(m_files.size());
        m_timeLeft = TimeLeft(m_files.size());
    }
    m_phase = Phase::Planned;
    emit planned();
}

// Ends the batch in place of the session's next answer. The reason is kept in m_syncProblem,
// because syncTrouble() has no session left to ask.
void Batch::syncFailed(const QString &why)
{
    m_syncProblem = why;
    m_sync.release()->deleteLater();
    for (BatchFile &file : m_files)
        if (file.state == FileState::Waiting) {
            file.state = FileState::NotStarted;
            file.reason = why;
        }
    m_phase = Phase::Finished;
    emit finished();
}

void Batch::syncEnded(int index, const BatchRun::JobEnd &end)
{
    // The -1 as default matters: without it, a file outside the list would be taken for input 0.
    const int input = m_syncInput.value(index, -1);
    if (input < 0)
        return;
    if (end.result != BatchRun::Result::Converted) {
        m_sync->notPlaced(input);
        return;
    }
    m_sync->placed(input, end);
    BatchFile &file = m_files[index];
    const QString folder = m_choices.outputFolder + QLatin1Char('/');
    const auto &naming = m_sync->namings().value(input);
    if (!naming)
        return;
    if (naming->superseded) {
        const QString old = folder + naming->superseded->output;
        if (end.supersededRemoved)
            file.superseded = old;
        else
            file.warnings << tr("the output made before, %1, was kept: %2")
                                 .arg(NativePath::display(old), end.supersededKept);
    }
    if (!naming->keptAsEdited.isEmpty())
        file.warnings << tr("%1 was changed since it was made: it is kept as it is, and the new "
                            "output is %2")
                             .arg(NativePath::display(folder + naming->keptAsEdited),
                                  NativePath::display(file.output));
}

// Comes after the last job, so an old output goes only once the new ones are settled. Both ways
// out end with the session closed, and with that in end().
void Batch::syncRemovals()
{
    // A sync cancelled or stopped removes nothing: what it did not reach stays as it was.
    if (m_cancelled || couldNotStart()) {
        for (const int index : std::as_const(m_removalFile)) {
            m_files[index].reason = tr("not removed: the sync did not end");
            setState(index, FileState::Cancelled);
        }
        m_sync->close();
        return;
    }
    // runFinished has set Finished already. The batch is at work again, and isBusy() has to say so
    // until the removals are done.
    m_phase = Phase::Running;
    m_sync->removeGone();
}

// A removal that is neither gone nor kept has failed, and why tells the reason. A number without a
// file is passed over.
void Batch::syncRemoved(int removal, int outcome, const QString &why)
{
    const int index = m_removalFile.value(removal, -1);
    if (index < 0)
        return;
    m_files[index].reason = why;
    setState(index, outcome == SyncSession::Removed::Gone   ? FileState::Removed
                    : outcome == SyncSession::Removed::Kept ? FileState::Kept
                                                            : FileState::Failed);
}
