// Children started from threads of their own, many at once, as a batch starts them.
#include "task/ChildProcess.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <vector>

class ChildProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void childrenStartedAtOnceEachGetTheWholeEnvironment();
};

void ChildProcessTest::childrenStartedAtOnceEachGetTheWholeEnvironment()
{
    // A fresh environment for every round, given to every child at once: the way each batch
    // hands its one environment to all its slots. Values set as text are the ones a shared
    // environment converts lazily, and so the ones that raced.
    const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    QVERIFY(!env.isEmpty());
    constexpr int children = 16;
    constexpr int rounds = 30;
    constexpr int added = 20;
    std::vector<std::unique_ptr<ChildProcess>> processes;
    std::vector<QByteArray> printed(children);
    int finished = 0;
    for (int i = 0; i < children; ++i) {
        processes.push_back(std::make_unique<ChildProcess>());
        connect(processes.back().get(), &ChildProcess::output, this,
                [&printed, i](const QByteArray &bytes) { printed[i] += bytes; });
        connect(processes.back().get(), &ChildProcess::finished, this, [&finished] { ++finished; });
    }
    for (int round = 1; round <= rounds; ++round) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (int i = 0; i < added; ++i)
            environment.insert(QStringLiteral("ROUND_VALUE_%1").arg(i),
                               QStringLiteral("round %1 value %2").arg(round).arg(i));
        const ChildProcess::Spec spec{env, {}, environment.toStringList(), 1};
        for (const auto &process : processes)
            process->start(spec);
        QVERIFY(QTest::qWaitFor([&] { return finished == round * children; }, 20000));
        for (QByteArray &bytes : printed) {
            for (int i = 0; i < added; ++i) {
                const QByteArray line =
                    QStringLiteral("ROUND_VALUE_%1=round %2 value %1\n").arg(i).arg(round).toUtf8();
                QVERIFY2(bytes.contains(line), bytes.constData());
            }
            bytes.clear();
        }
    }
}

QTEST_GUILESS_MAIN(ChildProcessTest)
#include "tst_childprocess.moc"
