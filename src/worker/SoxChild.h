// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <sys/types.h>

// Starts one child for a conversion: in a process group of its own (so that a stop reaches
// whatever it starts, and a terminal's Ctrl+C reaches only the program that decides), or in the
// group of the chain it is a stage of, killed when its worker dies, with standard output and
// error merged into one pipe and standard input a pipe never written, and no other descriptor
// of the worker's. A stage of a chain reads its standard input from the stage before and writes
// its standard output to the stage after; its messages alone go to its pipe.
// How a stage of a chain is joined to the others: the descriptors for its standard input and
// output, and the group it joins; -1 and 0 for a child on its own.
struct ChildPlumbing {
    int input = -1;
    int output = -1;
    pid_t group = 0;
};

class SoxChild
{
public:
    SoxChild() = default;
    ~SoxChild();
    SoxChild(const SoxChild &) = delete;
    SoxChild &operator=(const SoxChild &) = delete;

    // 0 when started, else the errno of the failed start.
    int start(const QByteArray &program, const QList<QByteArray> &arguments, int niceIncrement,
              ChildPlumbing plumbing = {});

    pid_t pid() const { return m_pid; }
    // The read end of the merged output, non-blocking; -1 once closed.
    int output() const { return m_output; }
    void closeOutput();

    // The process group the child is in.
    pid_t group() const { return m_group; }
    // Signals the child's whole group.
    void signal(int number) const;
    // Whether it has exited, reaping it: status as a shell reports it (128 + a signal).
    bool reap(int &status);
    bool running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    pid_t m_group = -1;
    int m_output = -1;
    int m_input = -1;
};
