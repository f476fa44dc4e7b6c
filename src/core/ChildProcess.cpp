#include "ChildProcess.h"

#include <QPointer>
#include <QProcessEnvironment>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

// The part that lives in the child's thread.
struct ChildProcess::Worker {
    explicit Worker(ChildProcess &to) : owner(to) {}

    // Hands a call to the owner's thread; it is dropped with the owner if that goes first.
    template <typename Call> void post(Call call)
    {
        if (holding)
            held.emplace_back(std::move(call));
        else
            QMetaObject::invokeMethod(&owner, std::move(call), Qt::QueuedConnection);
    }

    void start(const Invocation &invocation)
    {
        drop();
        afterExit = invocation.afterExit;
        process = std::make_unique<QProcess>();
        QProcess *child = process.get();
        child->setProgram(invocation.program);
        child->setArguments(invocation.arguments);
        // Built once per list, in this thread, and only ever read in it.
        if (invocation.environment != environmentFrom) {
            environmentFrom = invocation.environment;
            environment = QProcessEnvironment();
            for (const QString &entry : invocation.environment) {
                const qsizetype equals = entry.indexOf(QLatin1Char('='), 1);
                if (equals > 0)
                    environment.insert(entry.left(equals), entry.mid(equals + 1));
            }
        }
        child->setProcessEnvironment(environment);
        child->setProcessChannelMode(QProcess::MergedChannels);
        if (const int increment = invocation.niceIncrement; increment > 0) {
            // In the child, before exec: this program keeps its priority while the children
            // fill the machine.
            child->setChildProcessModifier(
                [increment] { [[maybe_unused]] const int niceness = ::nice(increment); });
        }
        ChildProcess *to = &owner;
        QObject::connect(child, &QProcess::readyReadStandardOutput, child,
                         [this, child] { forward(child->readAll()); });
        QObject::connect(child, &QProcess::finished, child,
                         [this, child, to](int exitCode, QProcess::ExitStatus exitStatus) {
                             forward(child->readAll());
                             to->m_processId = 0;
                             const std::optional<Invocation> next = to->takeQueued(true);
                             const std::function<void()> afterwards = std::exchange(afterExit, {});
                             release();
                             // The next child starts first, and what its start posts is held
                             // until this one's end has been posted.
                             holding = true;
                             if (next)
                                 start(*next);
                             if (afterwards && exitStatus == QProcess::NormalExit && exitCode == 0)
                                 afterwards();
                             holding = false;
                             // One post for both, so that the owner's thread is woken once.
                             post([to, exitCode, exitStatus, chained = next.has_value()] {
                                 const QPointer<ChildProcess> alive(to);
                                 emit to->finished(exitCode, exitStatus);
                                 if (chained && alive)
                                     emit to->queuedStarted();
                             });
                             for (std::function<void()> &call : std::exchange(held, {}))
                                 post(std::move(call));
                         });
        QObject::connect(
            child, &QProcess::errorOccurred, child,
            [this, child, to](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return;
                to->m_processId = 0;
                post([to, message = child->errorString()] { emit to->failedToStart(message); });
                release();
                // What would not start once would not start next either.
                if (to->takeQueued(false))
                    post([to] { emit to->withdrawn(); });
            });
        child->start(QIODevice::ReadWrite);
        // Published here rather than posted: a post would wake the owner's thread once more
        // for every child.
        if (child->state() != QProcess::NotRunning)
            owner.m_processId = child->processId();
    }

    void forward(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        {
            const std::lock_guard lock(owner.m_flowMutex);
            owner.m_inFlight += bytes.size();
        }
        post([to = &owner, bytes] {
            {
                const std::lock_guard taken(to->m_flowMutex);
                to->m_inFlight -= bytes.size();
            }
            to->m_flowTaken.notify_one();
            emit to->output(bytes);
        });
        // Not reading meanwhile is what makes the child wait once its pipe is full.
        std::unique_lock lock(owner.m_flowMutex);
        owner.m_flowTaken.wait(
            lock, [this] { return owner.m_inFlight <= outputInFlight || owner.m_closing; });
    }

    // The process may be the sender of the signal being handled: it goes once control is back
    // in this thread's loop.
    void release()
    {
        if (process) {
            process->disconnect();
            process.release()->deleteLater();
        }
    }

    // A child still alive is killed and reaped, and nothing more is heard of it.
    void drop()
    {
        if (process) {
            process->disconnect();
            // As QProcess's destructor would, without its warning: this is no accident. The
            // wait is this thread's, never the window's.
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
            process.reset();
            owner.m_processId = 0;
        }
    }

    ChildProcess &owner;
    std::unique_ptr<QProcess> process;
    QStringList environmentFrom;
    QProcessEnvironment environment;
    // The running child's afterExit.
    std::function<void()> afterExit;
    // Posts made while holding wait in held, in order.
    bool holding = false;
    std::vector<std::function<void()>> held;
};

ChildProcess::ChildProcess(QObject *parent)
    : QObject(parent), m_worker(std::make_unique<Worker>(*this))
{
    m_thread.setObjectName(QStringLiteral("child"));
    m_home.moveToThread(&m_thread);
    m_thread.start();
}

ChildProcess::~ChildProcess()
{
    // Output posted and never to be taken must not hold the child's thread.
    {
        const std::lock_guard lock(m_flowMutex);
        m_closing = true;
    }
    m_flowTaken.notify_one();
    {
        const std::lock_guard lock(m_queueMutex);
        m_queued.reset();
    }
    // Whatever was asked before is done first; a child still alive is killed and reaped (only
    // at teardown), one queued never starts, and the thread ends itself.
    QMetaObject::invokeMethod(
        &m_home,
        [this] {
            m_worker->drop();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

void ChildProcess::start(const Invocation &invocation)
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_busy = true;
    }
    QMetaObject::invokeMethod(
        &m_home, [this, invocation] { m_worker->start(invocation); }, Qt::QueuedConnection);
}

void ChildProcess::queue(const Invocation &invocation)
{
    {
        const std::lock_guard lock(m_queueMutex);
        // Taken by the child's thread as the running child ends: nothing needs to wake it.
        if (m_busy) {
            m_queued = invocation;
            return;
        }
        m_busy = true;
    }
    QMetaObject::invokeMethod(
        &m_home,
        [this, invocation] {
            m_worker->post([to = this] { emit to->queuedStarted(); });
            m_worker->start(invocation);
        },
        Qt::QueuedConnection);
}

void ChildProcess::withdraw()
{
    bool dropped = false;
    {
        const std::lock_guard lock(m_queueMutex);
        dropped = std::exchange(m_queued, std::nullopt).has_value();
    }
    if (dropped)
        QMetaObject::invokeMethod(
            this, [this] { emit withdrawn(); }, Qt::QueuedConnection);
}

std::optional<ChildProcess::Invocation> ChildProcess::takeQueued(bool startsIt)
{
    const std::lock_guard lock(m_queueMutex);
    std::optional<Invocation> queued = std::exchange(m_queued, std::nullopt);
    m_busy = startsIt && queued.has_value();
    return queued;
}

void ChildProcess::terminate()
{
    stop(&QProcess::terminate);
}

void ChildProcess::kill()
{
    stop(&QProcess::kill);
}

void ChildProcess::stop(void (QProcess::*how)())
{
    QMetaObject::invokeMethod(
        &m_home,
        [this, how] {
            if (m_worker->process)
                (m_worker->process.get()->*how)();
        },
        Qt::QueuedConnection);
}
