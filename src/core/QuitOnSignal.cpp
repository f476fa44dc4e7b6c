// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuitOnSignal.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Index 0 is the end the handler writes to, index 1 the end the event loop reads from; -1 means
// not open.
int signalSockets[2] = {-1, -1};
volatile std::sig_atomic_t endAtOnce = 0;

} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent) : QObject(parent)
{
    // The sockets are non-blocking so that a full buffer cannot hang the handler. If the pair
    // cannot be made, no handler is installed and the signals keep their former action.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return;
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::relay);
    struct sigaction action = {};
    action.sa_handler = &QuitOnSignal::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // SIGHUP: the terminal the program was started from was closed.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    // The default actions come back before the sockets close, so no later signal makes the handler
    // write to a closed descriptor.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
    for (int &fd : signalSockets) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void QuitOnSignal::setEndAtOnce(bool atOnce)
{
    endAtOnce = atOnce ? 1 : 0;
}

void QuitOnSignal::handle(int)
{
    // Only async-signal-safe work here: end, or wake the event loop.
    if (endAtOnce)
        _exit(130);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
}

void QuitOnSignal::relay()
{
    char byte;
    // One byte is taken per activation; bytes still waiting activate the notifier again.
    [[maybe_unused]] const auto got = ::read(signalSockets[1], &byte, 1);
    emit quitRequested();
}
