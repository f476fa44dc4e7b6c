// SPDX-License-Identifier: GPL-3.0-or-later
#include "Worker.h"
#include "core/Translations.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <new>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

// A worker of the batch converter: runs conversions for the program that started it, and ends
// when that program does, however it ends.
int main(int argc, char *argv[])
{
    // Descriptors that whoever started the program left open are none of a conversion's.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The program may have died before the line above: then nobody is there to wait for.
    if (const char *broker = std::getenv("BATCH_CONVERTER_BROKER");
        broker && std::atoll(broker) != qint64(getppid()))
        return 1;
    // The machine running short (no memory, no more threads) ends the worker with a status that
    // says so, not an abort.
    try {
        QCoreApplication app(argc, argv);
        Translations::install(app);
        Worker worker;
        return worker.run();
    } catch (const std::bad_alloc &) {
        return WorkerProtocol::exitOutOfMemory;
    } catch (const std::system_error &error) {
        return error.code() == std::errc::not_enough_memory ? WorkerProtocol::exitOutOfMemory
                                                            : WorkerProtocol::exitNoThread;
    }
}
