// SPDX-License-Identifier: GPL-3.0-or-later
#include "Worker.h"

#include "AudioLength.h"
#include "ReadProgress.h"
#include "SoxChild.h"
#include "SoxInput.h"
#include "SoxOutput.h"
#include "Staging.h"
#include "TagCopy.h"
#include "TagFile.h"
#include "core/NativePath.h"
#include "core/Pipeline.h"
#include "core/SoxCommand.h"
#include "core/Verdict.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace WorkerProtocol;

namespace
{

// Below this much free space on an output's file system every output there is decoded in full:
// that is where writes get lost.
constexpr qint64 shortOfSpace = 64LL * 1024 * 1024;

qint64 now()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// The type sox is told, else the one it takes from the name's extension.
QString typeOf(const QString &told, const QByteArray &path)
{
    if (!told.isEmpty())
        return AudioLength::bareType(told);
    const QString name = NativePath::decode(path);
    const qsizetype dot = NativePath::extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QByteArray held(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// SIGALRM after milliseconds (0: none), which ends the process: the broker fails the file.
void armTimeLimit(int milliseconds)
{
    itimerval limit{};
    limit.it_value.tv_sec = milliseconds / 1000;
    limit.it_value.tv_usec = (milliseconds % 1000) * 1000;
    setitimer(ITIMER_REAL, &limit, nullptr);
}

bool looksLikeWriteTrouble(const QString &line)
{
    return line.contains(QLatin1String("No space left")) ||
           line.contains(QLatin1String("Input/output error")) ||
           line.contains(QLatin1String("File too large")) ||
           line.contains(QLatin1String("write"), Qt::CaseInsensitive);
}

// Decodes a whole file with the decoder program: empty when it decodes without an error, else
// what the decoder said. For the types libsox cannot read.
QString decoderProblem(const QByteArray &program, const QByteArray &path)
{
    SoxChild decoder;
    if (decoder.start(program, Pipeline::verifyArguments(path), 0) != 0)
        return QCoreApplication::translate("Worker", "the decoder could not be started");
    SoxOutput said(program, Worker::outputBudget);
    QByteArray head;
    char buffer[16 * 1024];
    for (;;) {
        pollfd readable{decoder.output(), POLLIN, 0};
        if (poll(&readable, 1, -1) < 0 && errno != EINTR)
            break;
        const ssize_t got = ::read(decoder.output(), buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        head += said.take(QByteArrayView(buffer, got));
    }
    int status = 0;
    while (!decoder.reap(status))
        poll(nullptr, 0, 5);
    // Any error it reports counts, whatever its status: the first says what is wrong.
    const QString first = QString::fromUtf8(head.left(head.indexOf('\n'))).trimmed();
    if (status == 0 && first.isEmpty())
        return {};
    return first.isEmpty()
               ? QCoreApplication::translate("Worker", "decoding it failed with status %1")
                     .arg(status)
               : QCoreApplication::translate("Worker", "decoding it failed: %1").arg(first);
}

} // namespace

// One program of a job's chain: sox, or the decoder in front of it, or the encoder behind it.
struct Worker::Stage {
    // Nothing for sox itself.
    std::optional<StageRecord::Role> role;
    QByteArray program;
    // The program's name, as messages call it.
    QString name;
    SoxChild child;
    std::unique_ptr<SoxOutput> output;
    bool exited = false;
    int status = 0;
    // What it prints is passed on line by line under its name, where it is not sox.
    QByteArray prefix;
    bool atLineStart = true;

    // Its bytes as the console shows them: a helper's lines under its name.
    QByteArray named(QByteArrayView bytes)
    {
        if (prefix.isEmpty())
            return bytes.toByteArray();
        QByteArray shown;
        for (const char byte : bytes) {
            if (atLineStart)
                shown += prefix;
            shown += byte;
            atLineStart = byte == '\n';
        }
        return shown;
    }
};

struct Worker::Job {
    enum class State { Queued, Running, Done };

    explicit Job(JobOrder given) : order(std::move(given)) { record.id = order.id; }
    ~Job()
    {
        if (stagedFd >= 0)
            ::close(stagedFd);
    }

    JobOrder order;
    JobRecord record;
    State state = State::Queued;
    std::unique_ptr<SoxInput> input;
    int stagedFd = -1;
    // In the chain's order; sox alone where it reads and writes the types itself.
    std::vector<std::unique_ptr<Stage>> stages;
    Stage *sox = nullptr;
    std::unique_ptr<ReadProgress> progress;
    // A type sox cannot write, made by the encoder behind it.
    Pipeline::Encoder encoder = Pipeline::Encoder::None;
    bool decoded = false;
    // Bits per sample of the WAV the decoder writes: as many as the input holds.
    int decoderBits = 16;

    // Every stage of the chain is in one process group.
    void signal(int number) const
    {
        for (const auto &stage : stages)
            if (!stage->exited) {
                stage->child.signal(number);
                return;
            }
    }
    bool allExited() const
    {
        return std::all_of(stages.cbegin(), stages.cend(),
                           [](const auto &stage) { return stage->exited; });
    }
    pid_t soxPid() const { return sox ? sox->child.pid() : 0; }
    int shownPercent = -1;
    // Links of safe bytes made for sox's sake, removed with the job.
    QList<QByteArray> links;
};

// Checks each output whose sox has exited, flushes it to disk and moves it to its name, in a
// thread of its own, while the worker's own thread starts and watches the next conversion; says
// through a descriptor the worker polls that one is done. libsox and TagLib are used by this
// thread alone. Each flush to disk stalls every writer of the file system for a journal commit,
// so the outputs checked within syncBatchMs of each other are flushed and placed together, with
// one commit for their data and one for their names.
class Worker::Placer
{
public:
    explicit Placer(std::atomic_bool &troubled)
        : m_troubled(troubled), m_notice(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          m_thread([this] { work(); })
    {
    }
    ~Placer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_one();
        m_thread.join();
        ::close(m_notice);
    }

    int notice() const { return m_notice; }
    // No more jobs are coming: what is checked is placed at once, without waiting for others.
    void hurry()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_hurry = true;
        }
        m_wake.notify_one();
    }
    void place(Job *job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_waiting.push_back(job);
        }
        m_wake.notify_one();
    }
    // The jobs placed since the last call.
    std::vector<Job *> takePlaced()
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read(m_notice, &count, sizeof count);
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_placed, {});
    }

    static constexpr int syncBatchMs = 200;

private:
    void work()
    {
        for (;;) {
            Job *job = nullptr;
            bool quit = false;
            bool hurry = false;
            {
                std::unique_lock lock(m_mutex);
                const auto due = [this] {
                    return m_quit || !m_waiting.empty() || (m_hurry && !m_unsynced.empty());
                };
                if (m_unsynced.empty())
                    m_wake.wait(lock, due);
                else
                    m_wake.wait_for(lock,
                                    std::chrono::milliseconds(
                                        std::max<qint64>(0, m_firstUnsynced + syncBatchMs - now())),
                                    due);
                quit = m_quit;
                hurry = m_hurry;
                if (!quit && !m_waiting.empty()) {
                    job = m_waiting.front();
                    m_waiting.pop_front();
                }
            }
            if (job) {
                check(*job);
                if (mayTakeItsName(*job)) {
                    // Its data starts on its way to the disk now; the flush waits for it later.
                    sync_file_range(job->stagedFd, 0, 0, SYNC_FILE_RANGE_WRITE);
                    if (m_unsynced.empty())
                        m_firstUnsynced = now();
                    m_unsynced.push_back(job);
                } else {
                    report({job});
                }
            }
            if (!m_unsynced.empty() && (quit || hurry || now() - m_firstUnsynced >= syncBatchMs))
                placeAll();
            if (quit)
                return;
        }
    }

    static bool mayTakeItsName(const Job &job)
    {
        return !job.record.stopRequested &&
               Verdict::decide(job.record).result == Verdict::Result::Converted;
    }

    // Flushes every output checked since the last time, moves each to its name, then flushes
    // their folders, so that the names reach the disk too.
    void placeAll()
    {
        QSet<QByteArray> folders;
        // Every file's data written out first, so that the first flush's journal commit covers
        // them all and the ones after it find nothing left to do.
        for (Job *job : m_unsynced)
            sync_file_range(job->stagedFd, 0, 0,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                SYNC_FILE_RANGE_WAIT_AFTER);
        for (Job *job : m_unsynced) {
            JobRecord &record = job->record;
            record.syncError = Staging::syncData(job->stagedFd);
            if (!mayTakeItsName(*job))
                continue;
            const Staging::Moved moved =
                job->order.replace ? Staging::moveOver(record.staged, job->order.output)
                                   : Staging::moveIntoPlace(record.staged, job->order.output);
            record.moveAttempted = true;
            record.placedAt = moved.path;
            record.moveError = moved.error;
            if (!moved.path.isEmpty())
                folders.insert(NativePath::folderOf(moved.path));
        }
        for (const QByteArray &folder : std::as_const(folders))
            Staging::syncFolder(folder);
        report(std::exchange(m_unsynced, {}));
    }

    void report(const std::vector<Job *> &jobs)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_placed.insert(m_placed.end(), jobs.begin(), jobs.end());
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_notice, &one, sizeof one);
    }

    // Looks at what sox wrote, copies the tags and decodes it where that is asked for.
    void check(Job &job);

    std::atomic_bool &m_troubled;
    const int m_notice;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job *> m_waiting;
    std::vector<Job *> m_placed;
    bool m_quit = false;
    bool m_hurry = false;
    // Checked outputs waiting for the next flush, the first since when. This thread's alone.
    std::vector<Job *> m_unsynced;
    qint64 m_firstUnsynced = 0;
    std::thread m_thread;
};

void Worker::Placer::check(Job &job)
{
    JobRecord &record = job.record;
    if (record.exitStatus != 0 || !record.failLine.isEmpty() || record.stopRequested)
        return;
    // A parse that runs away ends this process, and the broker fails the file for it.
    armTimeLimit(job.order.checkMilliseconds);
    struct stat info;
    struct stat named;
    // Written, and still under its staging name (its folder may have gone meanwhile).
    record.outputExists = fstat(job.stagedFd, &info) == 0 && info.st_size > 0 &&
                          lstat(record.staged.constData(), &named) == 0 &&
                          named.st_ino == info.st_ino && named.st_dev == info.st_dev;
    record.outputSize = record.outputExists ? qint64(info.st_size) : 0;
    const QByteArray staged = held(job.stagedFd);
    // An encoder's output is read as the container it made ("m4a"), and so is a decoded input.
    const bool encoded = job.encoder != Pipeline::Encoder::None;
    const QString outputType = encoded ? Pipeline::extensionFor(job.order.outputType)
                                       : typeOf(job.order.outputType, job.order.output);
    const QString inputType = typeOf(job.order.inputType, job.order.input);
    // libsox reads neither; TagLib tells their lengths from their headers.
    const auto readHeader = [&](const QByteArray &path, const QString &type, qint64 size,
                                bool byTagLib) {
        if (!byTagLib)
            return AudioLength::read(path, type, size);
        AudioLength::Header told;
        told.seconds = TagFile::seconds(path, type);
        told.compressed = true;
        return told;
    };
    const QByteArray input = job.input->heldPath();
    const auto mayGoOn = [&record] {
        return Verdict::decide(record).result == Verdict::Result::Converted;
    };
    AudioLength::Header header;
    if (record.outputExists) {
        record.inputChanged = !job.input->stillNamed();
        header = readHeader(staged, outputType, record.outputSize, encoded);
        record.outputSeconds = header.seconds;
        record.damage = header.damage;
        if (header.seconds && !input.isEmpty())
            record.inputSeconds = readHeader(input, inputType, 0, job.decoded).seconds;
    }
    if (mayGoOn() && job.order.keepTags && !input.isEmpty()) {
        const TagCopy::Copied copied = TagCopy::copy(input, inputType, staged, outputType);
        record.tagProblem = copied.problem;
        record.tagWriteError = copied.writeError;
        record.tagWarnings = copied.warnings;
        if (copied.wrote && copied.writeError.isEmpty()) {
            // The header must tell the same length as before: a tag written over the audio would
            // not go unnoticed.
            record.outputSize = fstat(job.stagedFd, &info) == 0 ? qint64(info.st_size) : 0;
            const AudioLength::Header after =
                readHeader(staged, outputType, record.outputSize, encoded);
            record.tagsDamaged =
                header.seconds &&
                (!after.seconds || std::abs(*after.seconds - *header.seconds) > 0.001);
            record.damage = after.damage;
        }
    }
    struct statvfs space;
    if (fstatvfs(job.stagedFd, &space) == 0 &&
        qint64(space.f_bavail) * qint64(space.f_frsize) < shortOfSpace)
        m_troubled = true;
    if (mayGoOn() && header.compressed && (job.order.verifyAll || m_troubled)) {
        if (!encoded)
            record.damage = AudioLength::decodeProblem(staged, outputType, header.seconds);
        else if (!job.order.decoderProgram.isEmpty())
            // The held file itself, as the decoder (another process) can open it.
            record.damage = decoderProblem(job.order.decoderProgram,
                                           "/proc/" + QByteArray::number(getpid()) + "/fd/" +
                                               QByteArray::number(job.stagedFd));
    }
    armTimeLimit(0);
}

Worker::Worker() = default;

Worker::~Worker()
{
    // sox first: it ends now, whatever the placing thread still has to finish.
    for (const auto &job : m_jobs)
        job->signal(SIGKILL);
    // The outputs already checked are placed; those not checked yet are not.
    m_placer.reset();
    for (const auto &job : m_placing)
        if (job->record.placedAt.isEmpty())
            Staging::remove(job->record.staged);
    for (const auto &job : m_jobs)
        if (!job->record.staged.isEmpty())
            Staging::remove(job->record.staged);
    m_jobs.clear();
    if (!m_links.isEmpty()) {
        if (DIR *links = opendir(m_links.constData())) {
            while (const dirent *entry = readdir(links))
                if (entry->d_name[0] != '.')
                    unlink((m_links + '/' + entry->d_name).constData());
            closedir(links);
        }
        rmdir(m_links.constData());
    }
    if (m_signals >= 0)
        ::close(m_signals);
}

int Worker::run()
{
    // The broker decides what a Ctrl+C or a closed terminal means; it tells the worker.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t waited;
    sigemptyset(&waited);
    sigaddset(&waited, SIGCHLD);
    sigaddset(&waited, SIGTERM);
    sigprocmask(SIG_BLOCK, &waited, nullptr);
    m_signals = signalfd(-1, &waited, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_signals < 0)
        return 1;
    // Made only now, so that its thread has the signals above blocked too and they all reach
    // the descriptor.
    m_placer = std::make_unique<Placer>(m_troubled);

    while (!m_quit) {
        // The signals, the orders, the placer, and what each stage of the running chain prints.
        constexpr int fixed = 3;
        pollfd watched[fixed + 3] = {
            {m_signals, POLLIN, 0}, {-1, POLLIN, 0}, {m_placer->notice(), POLLIN, 0},
            {-1, POLLIN, 0},        {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        if (!m_ordersEnded)
            watched[1].fd = STDIN_FILENO;
        Job *running = !m_jobs.empty() && m_jobs.front()->state == Job::State::Running
                           ? m_jobs.front().get()
                           : nullptr;
        const size_t stageCount = running ? std::min<size_t>(running->stages.size(), 3) : 0;
        for (size_t i = 0; i < stageCount; ++i)
            watched[fixed + i].fd = running->stages[i]->child.output();
        const int ready =
            poll(watched, nfds_t(fixed + stageCount), running ? progressIntervalMs : -1);
        if (ready < 0 && errno != EINTR)
            return 1;
        for (size_t i = 0; i < stageCount; ++i)
            if (watched[fixed + i].revents != 0)
                readChild(*running->stages[i], running->order.id, false);
        if (watched[0].revents & POLLIN) {
            signalfd_siginfo info;
            while (::read(m_signals, &info, sizeof info) == sizeof info)
                if (info.ssi_signo == SIGTERM)
                    m_quit = true;
            if (!m_quit && running) {
                for (const auto &stage : running->stages)
                    if (!stage->exited && stage->child.reap(stage->status))
                        stage->exited = true;
                if (running->allExited())
                    childExited();
            }
        }
        if (!m_quit && (watched[2].revents & POLLIN))
            placed();
        if (!m_quit && watched[1].revents != 0)
            readOrders();
        if (!m_quit)
            reportProgress();
        flush();
        // Nobody is left to tell: whatever is held ends with the worker.
        if (m_ordersEnded)
            m_quit = true;
    }
    return 0;
}

void Worker::readOrders()
{
    char buffer[64 * 1024];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        m_ordersEnded = true;
        return;
    }
    m_orders.append(QByteArray(buffer, got));
    while (const std::optional<FrameReader::Frame> frame = m_orders.next())
        handle(frame->kind, frame->payload);
    if (m_orders.broken())
        m_ordersEnded = true;
}

void Worker::handle(Kind kind, const QByteArray &payload)
{
    switch (kind) {
    case Kind::Job: {
        JobOrder order;
        if (!read(payload, order))
            return;
        m_jobs.push_back(std::make_unique<Job>(std::move(order)));
        startFront();
        break;
    }
    case Kind::Stop:
        // The queued jobs end without a start; the running sox is asked to stop.
        for (auto job = m_jobs.begin(); job != m_jobs.end();) {
            (*job)->record.stopRequested = true;
            if ((*job)->state == Job::State::Queued) {
                std::unique_ptr<Job> withdrawn = std::move(*job);
                job = m_jobs.erase(job);
                end(std::move(withdrawn));
                continue;
            }
            (*job)->signal(SIGTERM);
            ++job;
        }
        m_placer->hurry();
        break;
    case Kind::Finish:
        m_placer->hurry();
        break;
    case Kind::Kill:
        for (const auto &job : m_jobs)
            if (job->state == Job::State::Running) {
                job->record.stopRequested = true;
                job->signal(SIGKILL);
            }
        break;
    case Kind::Sweep:
        sweep(payload);
        break;
    case Kind::Lengths:
        lengths(payload);
        break;
    case Kind::Tags:
        tags(payload);
        break;
    default:
        break;
    }
}

void Worker::startFront()
{
    while (!m_jobs.empty() && m_jobs.front()->state != Job::State::Running) {
        Job &front = *m_jobs.front();
        if (front.state == Job::State::Queued && launch(front)) {
            send(Kind::Started,
                 payload(front.order.id, qint64(front.soxPid()), front.record.staged));
            return;
        }
        send(Kind::Started, payload(front.order.id, qint64(0), front.record.staged));
        send(Kind::Exited, payload(front.record));
        std::unique_ptr<Job> ended = std::move(m_jobs.front());
        m_jobs.pop_front();
        end(std::move(ended));
    }
}

QByteArray Worker::soxPath(const QByteArray &path, Job &job)
{
    const QString name = NativePath::decode(path);
    if (NativePath::isPlain(name))
        return path;
    // sox gets a link of safe bytes; it keeps the extension, by which sox tells the type.
    if (m_links.isEmpty()) {
        QByteArray pattern = QByteArray(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/batch-converter-links-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return path;
        m_links = pattern;
    }
    const qsizetype dot = NativePath::extensionDot(name);
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    const QByteArray link = m_links + '/' + QByteArray::number(m_linkCount++) +
                            (NativePath::isPlain(extension) ? extension.toUtf8() : QByteArray());
    if (symlink(path.constData(), link.constData()) != 0)
        return path;
    job.links << link;
    return link;
}

bool Worker::launch(Job &job)
{
    job.state = Job::State::Done;
    job.input = std::make_unique<SoxInput>(job.order.input);
    if (!job.input->refusal().isEmpty()) {
        job.record.refusal = job.input->refusal();
        return false;
    }
    job.encoder = Pipeline::encoderFor(job.order.outputType);
    job.decoded = Pipeline::needsDecoder(NativePath::decode(job.order.input), job.order.inputType);
    // A file that needs a program that is not there fails with that reason, before anything is
    // made for it.
    if (job.encoder != Pipeline::Encoder::None && job.order.encoderProgram.isEmpty())
        job.record.missingProgram = Pipeline::encoderProgram(job.order.outputType);
    else if (job.decoded && job.order.decoderProgram.isEmpty())
        job.record.missingProgram = Pipeline::decoderProgram();
    if (!job.record.missingProgram.isEmpty())
        return false;
    if (job.decoded && !job.input->heldPath().isEmpty()) {
        armTimeLimit(job.order.checkMilliseconds);
        job.decoderBits = TagFile::bitsPerSample(job.input->heldPath(),
                                                 typeOf(job.order.inputType, job.order.input))
                              .value_or(16);
        armTimeLimit(0);
    }
    const QByteArray folder = NativePath::folderOf(job.order.output);
    // A mirrored tree gets its folders as they are needed.
    NativePath::makeFolders(NativePath::decode(folder));
    const Staging::Created staged = Staging::create(folder);
    if (staged.fd < 0) {
        job.record.stagingFolder = folder;
        job.record.stagingError = staged.error;
        return false;
    }
    job.stagedFd = staged.fd;
    job.record.staged = staged.path;
    if (!startChain(job))
        return false;
    job.record.started = true;
    job.state = Job::State::Running;
    job.progress = std::make_unique<ReadProgress>(job.stages.front()->child.pid(), job.order.input);
    m_lastProgress = now();
    return true;
}

bool Worker::startChain(Job &job)
{
    const QByteArray input = soxPath(job.order.input, job);
    const QByteArray output = soxPath(job.record.staged, job);
    const QByteArray pipe("-");
    const auto addStage = [&job](std::optional<StageRecord::Role> role, const QByteArray &program) {
        auto stage = std::make_unique<Stage>();
        stage->role = role;
        stage->program = program;
        stage->output = std::make_unique<SoxOutput>(program, outputBudget);
        stage->name = QString::fromLocal8Bit(program.mid(program.lastIndexOf('/') + 1));
        if (role) {
            const QString &name = stage->name;
            stage->prefix =
                (*role == StageRecord::Role::Decoder
                     ? QCoreApplication::translate("Worker", "%1 (decoder): ").arg(name)
                     : QCoreApplication::translate("Worker", "%1 (encoder): ").arg(name))
                    .toUtf8();
        }
        job.stages.push_back(std::move(stage));
        return job.stages.back().get();
    };
    Stage *decoder =
        job.decoded ? addStage(StageRecord::Role::Decoder, job.order.decoderProgram) : nullptr;
    job.sox = addStage(std::nullopt, job.order.soxProgram);
    Stage *encoder = job.encoder != Pipeline::Encoder::None
                         ? addStage(StageRecord::Role::Encoder, job.order.encoderProgram)
                         : nullptr;
    // The sox vector, with "-t wav -" on each side that is a pipe.
    const QStringList arguments = SoxCommand::argumentVector(
        job.order.verbose,
        decoder ? Pipeline::pipedInputOptions(job.order.inputOptions) : job.order.inputOptions,
        NativePath::decode(decoder ? pipe : input),
        encoder ? Pipeline::pipedOutputOptions(job.order.outputOptions) : job.order.outputOptions,
        NativePath::decode(encoder ? pipe : output));
    QList<QByteArray> soxWords;
    soxWords.reserve(arguments.size());
    for (const QString &argument : arguments)
        soxWords << NativePath::encode(argument);

    // The pipes between the stages; each end is closed here once its stage has it.
    int intoSox[2] = {-1, -1};
    int fromSox[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int fd : {intoSox[0], intoSox[1], fromSox[0], fromSox[1]})
            if (fd >= 0)
                ::close(fd);
        intoSox[0] = intoSox[1] = fromSox[0] = fromSox[1] = -1;
    };
    if ((decoder && pipe2(intoSox, O_CLOEXEC) != 0) ||
        (encoder && pipe2(fromSox, O_CLOEXEC) != 0)) {
        job.record.startErrno = errno;
        closeAll();
        return false;
    }
    pid_t group = 0;
    const auto started = [&job, &group](Stage &stage, const QList<QByteArray> &words,
                                        ChildPlumbing plumbing) {
        plumbing.group = group;
        const int error =
            stage.child.start(stage.program, words, job.order.niceIncrement, plumbing);
        if (error != 0) {
            if (stage.role)
                job.record.missingProgram = stage.name;
            else
                job.record.startErrno = error;
            job.signal(SIGKILL);
            return false;
        }
        if (group == 0)
            group = stage.child.group();
        return true;
    };
    if (decoder) {
        const bool ok = started(*decoder, Pipeline::decoderArguments(input, job.decoderBits),
                                {-1, intoSox[1], 0});
        ::close(std::exchange(intoSox[1], -1));
        if (!ok) {
            closeAll();
            return false;
        }
    }
    const bool soxStarted = started(*job.sox, soxWords, {intoSox[0], fromSox[1], 0});
    ::close(std::exchange(fromSox[1], -1));
    if (!soxStarted) {
        closeAll();
        return false;
    }
    if (encoder) {
        const bool ok =
            started(*encoder,
                    Pipeline::encoderArguments(
                        job.encoder, Pipeline::qualityWord(job.order.outputOptions), output),
                    {fromSox[0], -1, 0});
        if (!ok) {
            closeAll();
            return false;
        }
    }
    closeAll();
    return true;
}

void Worker::readChild(Stage &stage, quint64 id, bool toTheEnd)
{
    // One pipe's worth at a time while it runs, so that orders are heard between; all of it once
    // it has exited.
    char buffer[64 * 1024];
    do {
        if (stage.child.output() < 0)
            return;
        const ssize_t got = ::read(stage.child.output(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0 || errno != EAGAIN)
                stage.child.closeOutput();
            return;
        }
        const QByteArray passed = stage.output->take(QByteArrayView(buffer, got));
        if (!passed.isEmpty())
            send(Kind::Output, payload(id, stage.named(passed)));
    } while (toTheEnd);
}

void Worker::childExited()
{
    std::unique_ptr<Job> ended = std::move(m_jobs.front());
    m_jobs.pop_front();
    JobRecord &record = ended->record;
    for (const auto &stage : ended->stages) {
        readChild(*stage, record.id, true);
        stage->child.closeOutput();
        if (!stage->role)
            continue;
        record.stages.append({*stage->role, stage->name, stage->status, stage->output->lastLine()});
    }
    const Stage &sox = *ended->sox;
    record.exitStatus = sox.status;
    record.failLine = sox.output->failLine();
    record.warnings = sox.output->warnings();
    // The encoder reads the WAV on its pipe to its end, whatever length its header states.
    if (ended->encoder != Pipeline::Encoder::None)
        record.warnings.removeIf([](const QString &warning) {
            return warning.contains(QLatin1String("header will be wrong since can't seek"));
        });
    record.lastLine = sox.output->lastLine();
    record.tail = sox.output->tail();
    record.leftOut = sox.output->leftOut();
    // The helpers' ends follow sox's, each under its name.
    for (const auto &stage : ended->stages)
        if (stage->role) {
            stage->atLineStart = true;
            record.tail += stage->named(stage->output->tail());
        }
    send(Kind::Exited, payload(record));
    // The next sox starts before this one's output is looked at, and the broker hears of both
    // at once.
    const bool next = !m_jobs.empty() && !ended->record.stopRequested &&
                      m_jobs.front()->state == Job::State::Queued && launch(*m_jobs.front());
    if (next)
        send(Kind::Started, payload(m_jobs.front()->order.id, qint64(m_jobs.front()->soxPid()),
                                    m_jobs.front()->record.staged));
    flush();
    m_placer->place(ended.get());
    m_placing.push_back(std::move(ended));
    if (!next)
        startFront();
}

void Worker::placed()
{
    for (Job *job : m_placer->takePlaced()) {
        const auto found = std::find_if(m_placing.begin(), m_placing.end(),
                                        [job](const auto &held) { return held.get() == job; });
        if (found == m_placing.end())
            continue;
        std::unique_ptr<Job> done = std::move(*found);
        m_placing.erase(found);
        end(std::move(done));
    }
}

void Worker::end(std::unique_ptr<Job> job)
{
    for (const QByteArray &link : std::as_const(job->links))
        unlink(link.constData());
    JobRecord &record = job->record;
    if (record.placedAt.isEmpty() && !record.staged.isEmpty())
        Staging::remove(record.staged);
    if (looksLikeWriteTrouble(record.failLine) || !record.tagWriteError.isEmpty() ||
        !record.syncError.isEmpty())
        m_troubled = true;
    send(Kind::Ended, payload(record));
}

void Worker::reportProgress()
{
    if (m_jobs.empty() || m_jobs.front()->state != Job::State::Running ||
        now() - m_lastProgress < progressIntervalMs)
        return;
    m_lastProgress = now();
    Job &job = *m_jobs.front();
    const std::optional<double> fraction = job.progress->fraction();
    if (!fraction || int(*fraction * 100) == job.shownPercent)
        return;
    job.shownPercent = int(*fraction * 100);
    send(Kind::Progress, payload(job.order.id, *fraction));
}

void Worker::sweep(const QByteArray &message)
{
    QList<QByteArray> folders;
    if (!read(message, folders))
        return;
    qint32 removed = 0;
    for (const QByteArray &folder : folders)
        removed += Staging::sweep(folder);
    send(Kind::Swept, payload(removed));
}

void Worker::lengths(const QByteArray &message)
{
    QList<QByteArray> paths;
    QStringList types;
    if (!read(message, paths, types))
        return;
    // Lengths go out gathered, every 20 ms, so that the broker is not woken once a file. Should
    // this worker die on a file, the broker takes the first one it was not told of for the
    // culprit: at worst a file read well is estimated by its size instead.
    QList<double> pending;
    qint32 firstPending = 0;
    QElapsedTimer sinceSent;
    sinceSent.start();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const SoxInput input(paths.at(i));
        // A header that takes this long to read is not worth the estimate.
        armTimeLimit(5000);
        const std::optional<double> length =
            input.heldPath().isEmpty()
                ? std::nullopt
                : TagFile::seconds(input.heldPath(), typeOf(types.value(i), paths.at(i)));
        armTimeLimit(0);
        pending << length.value_or(-1.0);
        if (i + 1 == paths.size() || sinceSent.elapsed() >= 20) {
            send(Kind::Length, payload(firstPending, pending));
            flush();
            firstPending = qint32(i + 1);
            pending.clear();
            sinceSent.restart();
        }
    }
}

void Worker::tags(const QByteArray &message)
{
    QList<QByteArray> paths;
    QStringList types;
    if (!read(message, paths, types))
        return;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const SoxInput input(paths.at(i));
        armTimeLimit(5000);
        const QStringList values =
            input.heldPath().isEmpty()
                ? QStringList(namingTagKeys().size())
                : TagFile::values(input.heldPath(), typeOf(types.value(i), paths.at(i)),
                                  namingTagKeys());
        armTimeLimit(0);
        send(Kind::TagsRead, payload(qint32(i), values));
        flush();
    }
}

void Worker::send(Kind kind, const QByteArray &message)
{
    m_outgoing += frame(kind, message);
}

void Worker::flush()
{
    qsizetype done = 0;
    while (done < m_outgoing.size()) {
        const ssize_t written =
            ::write(STDOUT_FILENO, m_outgoing.constData() + done, size_t(m_outgoing.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_quit = true;
            break;
        }
        done += written;
    }
    m_outgoing.clear();
}
