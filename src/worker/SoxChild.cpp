// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoxChild.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

SoxChild::~SoxChild()
{
    if (m_pid > 0) {
        signal(SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    closeOutput();
}

namespace
{

// Everything the child needs, made before it exists: between vfork and exec it may only make
// system calls, and reads nothing but this.
struct Setup {
    const char *path;
    char **argv;
    int input;
    int output;
    int messages;
    pid_t group;
    int niceIncrement;
    int execError;
};

[[gnu::noinline]] pid_t spawn(Setup *setup)
{
    const pid_t pid = vfork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setpgid(0, setup->group);
    if (setup->niceIncrement > 0)
        setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + setup->niceIncrement);
    dup2(setup->input, 0);
    dup2(setup->output, 1);
    dup2(setup->messages, 2);
    // Whatever the worker was handed by whoever started it stays with the worker.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number)
        sigaction(number, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(setup->path, setup->argv, environ);
    // The memory is the worker's until exec: this is how it learns why.
    setup->execError = errno;
    _exit(127);
}

} // namespace

int SoxChild::start(const QByteArray &program, const QList<QByteArray> &arguments,
                    int niceIncrement, ChildPlumbing plumbing)
{
    int output[2];
    int input[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return errno;
    if (pipe2(input, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(output[0]);
        ::close(output[1]);
        return error;
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.constData()));
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    Setup setup{program.constData(),
                argv.data(),
                plumbing.input >= 0 ? plumbing.input : input[0],
                plumbing.output >= 0 ? plumbing.output : output[1],
                output[1],
                plumbing.group,
                niceIncrement,
                0};

    // Signals stay blocked until the child has reset what the worker changed, so that no handler
    // of the worker's runs in it.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = spawn(&setup);
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(input[0]);
    ::close(output[1]);
    if (pid < 0 || setup.execError != 0) {
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        ::close(output[0]);
        ::close(input[1]);
        return pid < 0 ? forkError : setup.execError;
    }
    m_pid = pid;
    m_group = plumbing.group > 0 ? plumbing.group : pid;
    m_output = output[0];
    m_input = input[1];
    fcntl(m_output, F_SETFL, fcntl(m_output, F_GETFL) | O_NONBLOCK);
    return 0;
}

void SoxChild::closeOutput()
{
    if (m_output >= 0)
        ::close(m_output);
    m_output = -1;
}

void SoxChild::signal(int number) const
{
    if (m_pid > 0)
        kill(-m_group, number);
}

bool SoxChild::reap(int &status)
{
    if (m_pid <= 0)
        return false;
    int raw = 0;
    const pid_t reaped = waitpid(m_pid, &raw, WNOHANG);
    if (reaped != m_pid)
        return false;
    status = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
    m_pid = -1;
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
    return true;
}
