// SPDX-License-Identifier: GPL-3.0-or-later
// 20,000 chunks of about 1 KB, every tenth holding the sox prefix, through the console rules as
// the wrapper applies them, into a console set up as the window's. The cost of a chunk must not
// grow with the console's length. Each window of 1,000 chunks is timed in blocks of 100 and
// counted as ten times its median block, so that a stall of the machine does not pass for a
// cost of the console; three runs, the last line gives the median ratio.
#include "app/Console.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>

namespace
{

constexpr int chunks = 20000;
constexpr int window = 1000;
constexpr int runs = 3;
constexpr int block = 100;

double tenMedians(QList<double> blocks)
{
    std::sort(blocks.begin(), blocks.end());
    return blocks.at(blocks.size() / 2) * (window / block);
}

struct Figures {
    double total = 0;
    double first = 0;
    double last = 0;
    qsizetype length = 0;
    bool clean = false;
};

Figures feed(const QString &plain, const QString &marked, const QString &prefix)
{
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.setUndoRedoEnabled(false);
    view.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view.resize(700, 300);
    view.show();
    Console console(&view);

    Figures figures;
    QList<double> firstBlocks, lastBlocks;
    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    for (int i = 0; i < chunks; ++i) {
        if (i % block == 0)
            timer.start();
        console.append(i % 10 == 0 ? marked : plain);
        console.useConsoleFont();
        console.scrollToEnd();
        console.removeAll(prefix);
        if (i % block == block - 1) {
            if (i < window)
                firstBlocks << timer.nsecsElapsed() / 1e9;
            else if (i >= chunks - window)
                lastBlocks << timer.nsecsElapsed() / 1e9;
        }
    }
    figures.first = tenMedians(firstBlocks);
    figures.last = tenMedians(lastBlocks);
    figures.total = total.nsecsElapsed() / 1e9;
    figures.length = console.text().size();
    figures.clean = !console.text().contains(prefix);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString prefix = QStringLiteral("/usr/bin/sox:");
    const QString line = QStringLiteral(
        "In:12.34% 00:00:01.23 [00:00:04.56] Out:54.3k [ -====|====- ] Hd:0.0 Clip:0\n");
    QString plain;
    while (plain.size() < 1000)
        plain += line;
    const QString marked = prefix + QStringLiteral("      SoX v14.4.2\n") + plain.mid(31);

    std::printf("chunks: %d of %lld characters, every tenth with the prefix; console wraps\n",
                chunks, static_cast<long long>(plain.size()));
    QList<double> ratios;
    bool clean = true;
    for (int run = 0; run < runs; ++run) {
        const Figures figures = feed(plain, marked, prefix);
        clean = clean && figures.clean;
        ratios << figures.last / figures.first;
        std::printf("run %d: %lld characters, %.3f s in all (%.1f us per chunk); first %d: "
                    "%.3f s, last %d: %.3f s, ratio %.2f\n",
                    run + 1, static_cast<long long>(figures.length), figures.total,
                    figures.total / chunks * 1e6, window, figures.first, window, figures.last,
                    ratios.last());
    }
    std::printf("prefix left in the console: %s\n", clean ? "none" : "SOME");
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio: %.2f\n", ratios.at(runs / 2));
    return clean ? 0 : 1;
}
