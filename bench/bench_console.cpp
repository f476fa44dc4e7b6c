// 20,000 chunks of about 1 KB, every tenth holding the sox prefix, through the console rules as
// the wrapper applies them. The cost of a chunk must not grow with the console's length.
#include "task/Console.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.setUndoRedoEnabled(false);
    view.setLineWrapMode(QPlainTextEdit::NoWrap);
    view.resize(700, 300);
    view.show();
    Console console(&view);

    const QString prefix = QStringLiteral("/usr/bin/sox:");
    QString line = QStringLiteral("In:12.34% 00:00:01.23 [00:00:04.56] Out:54.3k [ -====|====- ] "
                                  "Hd:0.0 Clip:0\n");
    QString plain;
    while (plain.size() < 1000)
        plain += line;
    const QString marked = prefix + QStringLiteral("      SoX v14.4.2\n") + plain.mid(31);

    constexpr int chunks = 20000;
    constexpr int window = 1000;
    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    double first = 0, last = 0;
    for (int i = 0; i < chunks; ++i) {
        if (i == 0 || i == chunks - window)
            timer.start();
        console.append(i % 10 == 0 ? marked : plain);
        console.useConsoleFont();
        console.scrollToEnd();
        console.removeAll(prefix);
        if (i == window - 1)
            first = timer.nsecsElapsed() / 1e9;
        if (i == chunks - 1)
            last = timer.nsecsElapsed() / 1e9;
    }
    const double seconds = total.nsecsElapsed() / 1e9;
    const bool clean = !console.text().contains(prefix);
    std::printf("chunks: %d of %lld characters, every tenth with the prefix\n", chunks,
                static_cast<long long>(plain.size()));
    std::printf("console length: %lld characters, prefix left: %s\n",
                static_cast<long long>(console.text().size()), clean ? "none" : "SOME");
    std::printf("total: %.3f s, per chunk: %.1f us\n", seconds, seconds / chunks * 1e6);
    std::printf("first %d chunks: %.3f s\n", window, first);
    std::printf("last %d chunks: %.3f s\n", window, last);
    std::printf("ratio: %.2f\n", last / first);
    return clean ? 0 : 1;
}
