// batch-converter-cli run as a script would run it, with real sox on a small tree.
#include "SoxTools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <sys/stat.h>

namespace
{

struct Result {
    int status = -1;
    QString out;
    QString err;
};

Result runCli(const QStringList &arguments, const QString &folder)
{
    QProcess cli;
    cli.setWorkingDirectory(folder);
    cli.start(QStringLiteral(BATCH_CONVERTER_CLI), arguments);
    cli.waitForFinished(120000);
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

QStringList filesBelow(const QString &folder)
{
    QStringList found;
    for (const QString &name : QDir(folder).entryList(
             QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = folder + "/" + name;
        if (QFileInfo(path).isDir())
            for (const QString &below : filesBelow(path))
                found << name + "/" + below;
        else
            found << name;
    }
    return found;
}

} // namespace

class CliTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mirroredConversionWithTheCoreAlone();
    void secondRunWithSkipConvertsNothing();
    void failingFileGivesExitOneAndItsReason();
    void badUsageGivesExitTwo_data();
    void badUsageGivesExitTwo();
    void interruptStopsEveryChildAndLeavesNoPartialFile();
    void namesThatAreNotUtf8AreTakenByTheirBytes();
    void dryRunWritesNothing();
    void jsonIsOneObjectPerFileAndASummary();
    void warningsOfAConvertedFileAreShown_data();
    void warningsOfAConvertedFileAreShown();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void CliTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(path("Music/A")) && QDir().mkpath(path("Music/B")));
    QVERIFY(SoxTools::makeTone(path("Music/A/01.flac"), {}, 0.2));
    QVERIFY(SoxTools::makeTone(path("Music/B/01.flac"), {}, 0.4));
}

void CliTest::cleanup()
{
    m_dir.reset();
}

void CliTest::mirroredConversionWithTheCoreAlone()
{
    const Result result =
        runCli({"--keep-structure", "--type", "flac", "--channels", "1", "Music", "-o", "out"},
               m_dir->path());
    QCOMPARE(result.status, 0);
    QCOMPARE(filesBelow(path("out")), (QStringList{"Music/A/01.flac", "Music/B/01.flac"}));
    QCOMPARE(SoxTools::soxi(path("out/Music/B/01.flac"), 'D'), QStringLiteral("0.400000"));
    QCOMPARE(SoxTools::soxi(path("out/Music/A/01.flac"), 'c'), QStringLiteral("1"));
    // Not on a terminal: one plain line per file, then the summary.
    QCOMPARE(result.out.count("converted: "), 2);
    QVERIFY2(result.out.contains("2 converted, 0 failed, 0 skipped"), qPrintable(result.out));
    QProcess ldd;
    ldd.start("ldd", {QStringLiteral(BATCH_CONVERTER_CLI)});
    QVERIFY(ldd.waitForFinished());
    const QString libraries = QString::fromUtf8(ldd.readAll());
    QVERIFY(libraries.contains("Qt6Core"));
    QVERIFY2(!libraries.contains("Qt6Widgets") && !libraries.contains("Qt6Gui"),
             qPrintable(libraries));
}

void CliTest::secondRunWithSkipConvertsNothing()
{
    QCOMPARE(runCli({"--existing", "skip", "Music", "-o", "out"}, m_dir->path()).status, 0);
    const QStringList first = filesBelow(path("out"));
    QCOMPARE(first, (QStringList{"01.wav", "011.wav"}));
    QFile one(path("out/01.wav"));
    QVERIFY(one.open(QIODevice::ReadOnly));
    const QByteArray before = one.readAll();
    one.close();
    const Result again = runCli({"--existing", "skip", "Music", "-o", "out"}, m_dir->path());
    QCOMPARE(again.status, 0);
    QVERIFY2(again.out.contains("0 converted, 0 failed, 2 skipped"), qPrintable(again.out));
    QCOMPARE(filesBelow(path("out")), first);
    QVERIFY(one.open(QIODevice::ReadOnly));
    QCOMPARE(one.readAll(), before);
}

void CliTest::failingFileGivesExitOneAndItsReason()
{
    QFile bad(path("Music/bad.flac"));
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("fLaC, nothing more") > 0);
    bad.close();
    const Result result = runCli({"Music", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("failed: " + path("Music/bad.flac") + ": "),
             qPrintable(result.err));
    QVERIFY(result.out.contains("2 converted, 1 failed"));
}

void CliTest::badUsageGivesExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--bogus", "Music", "-o", "out"} << "Usage:";
    QTest::newRow("unknown policy") << QStringList{"--existing", "maybe", "Music", "-o", "out"}
                                    << "--existing takes rename, skip or replace";
    QTest::newRow("unknown type") << QStringList{"--type", "nope", "Music", "-o", "out"}
                                  << "--type takes one of:";
    QTest::newRow("bad rate") << QStringList{"--rate", "fast", "Music", "-o", "out"}
                              << "--rate takes a positive number";
    QTest::newRow("no output folder") << QStringList{"Music"} << "no output folder";
    QTest::newRow("output folder that cannot be made")
        << QStringList{"Music", "-o", "/dev/null/out"} << "/dev/null is not a folder";
}

void CliTest::badUsageGivesExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Result result = runCli(arguments, m_dir->path());
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!QDir(path("out")).exists());
}

void CliTest::interruptStopsEveryChildAndLeavesNoPartialFile()
{
    QVERIFY(QDir().mkpath(path("long")));
    QVERIFY(SoxTools::makeTone(path("long/a.flac"), {"-r", "44100", "-c", "2"}, 120));
    for (const char *copy : {"b", "c", "d"})
        QVERIFY(QFile::copy(path("long/a.flac"), path(QStringLiteral("long/%1.flac").arg(copy))));
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    cli.start(QStringLiteral(BATCH_CONVERTER_CLI),
              {"--type", "mp3", "--jobs", "2", "long", "-o", "out"});
    QVERIFY(cli.waitForStarted());
    // Two being written; the two queued behind them are staged, still empty.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QFileInfoList files = QDir(path("out")).entryInfoList(QDir::Files | QDir::Hidden);
            return std::count_if(files.cbegin(), files.cend(),
                                 [](const QFileInfo &file) { return file.size() > 0; }) == 2;
        },
        30000));
    ::kill(cli.processId(), SIGINT);
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitCode(), 130);
    QVERIFY(QDir(path("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(out.contains("0 converted") && out.contains("interrupted"), qPrintable(out));
    QProcess sox;
    sox.start("pgrep", {"-f", path("long")});
    QVERIFY(sox.waitForFinished());
    QCOMPARE(sox.exitCode(), 1);
}

void CliTest::namesThatAreNotUtf8AreTakenByTheirBytes()
{
    // A shell hands such names over as they are; the program must not write somewhere else.
    const QByteArray folder = QFile::encodeName(m_dir->path());
    QVERIFY(SoxTools::makeTone(path("tone.flac"), {}, 0.2));
    QCOMPARE(::rename((folder + "/tone.flac").constData(), (folder + "/tone\xff.flac").constData()),
             0);
    QCOMPARE(::mkdir((folder + "/out\xff").constData(), 0755), 0);
    QProcess cli;
    cli.setWorkingDirectory(m_dir->path());
    cli.start(QStringLiteral("/bin/sh"),
              {"-c",
               "exec \"$0\" --type wav \"$(printf 'tone\\377.flac')\" -o \"$(printf 'out\\377')\"",
               QStringLiteral(BATCH_CONVERTER_CLI)});
    QVERIFY(cli.waitForFinished(60000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(cli.exitCode() == 0 && out.contains("1 converted"),
             qPrintable(out + QString::fromUtf8(cli.readAllStandardError())));
    struct stat info;
    QCOMPARE(::stat((folder + "/out\xff/tone\xff.wav").constData(), &info), 0);
    QVERIFY(info.st_size > 0);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out\uFFFD"))));
}

void CliTest::dryRunWritesNothing()
{
    const Result result = runCli({"--dry-run", "Music", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.contains(path("Music/A/01.flac") + " -> " + path("out/01")));
    QCOMPARE(result.out.count(" -> "), 2);
    QVERIFY(!QDir(path("out")).exists());
}

void CliTest::jsonIsOneObjectPerFileAndASummary()
{
    const Result result = runCli({"--json", "Music", "-o", "out"}, m_dir->path());
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject file = QJsonDocument::fromJson(lines.at(i).toUtf8()).object();
        QCOMPARE(file.value("state").toString(), QStringLiteral("converted"));
        QVERIFY(file.value("input").toString().startsWith(path("Music/")));
        QVERIFY(QFile::exists(file.value("output").toString()));
        QVERIFY(file.contains("reason") && file.value("seconds").toDouble() >= 0);
    }
    const QJsonObject summary =
        QJsonDocument::fromJson(lines.last().toUtf8()).object().value("summary").toObject();
    QCOMPARE(summary.value("converted").toInt(), 2);
    QCOMPARE(summary.value("failed").toInt(), 0);
}

void CliTest::warningsOfAConvertedFileAreShown_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("lines") << false;
    QTest::newRow("json") << true;
}

void CliTest::warningsOfAConvertedFileAreShown()
{
    QFETCH(bool, json);
    // Ten times louder clips: sox converts the file and warns of it.
    QStringList arguments{"--volume", "10", "Music/A", "-o", "out"};
    if (json)
        arguments.prepend("--json");
    const Result result = runCli(arguments, m_dir->path());
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    if (json) {
        const QJsonObject file = QJsonDocument::fromJson(lines.first().toUtf8()).object();
        QCOMPARE(file.value("state").toString(), QStringLiteral("converted"));
        const QJsonArray warnings = file.value("warnings").toArray();
        QVERIFY2(!warnings.isEmpty() && warnings.first().toString().contains("clipped"),
                 qPrintable(lines.first()));
    } else {
        QVERIFY2(lines.size() >= 2, qPrintable(result.out));
        QCOMPARE(lines.at(0),
                 "converted: " + path("Music/A/01.flac") + " -> " + path("out/01.wav"));
        // Warnings go to standard error, below the files they belong to.
        const QStringList errors = result.err.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(errors.size() >= 2 && errors.at(1).startsWith("  warning: ") &&
                     errors.at(1).contains("clipped"),
                 qPrintable(result.err));
    }
    // The file sox wrote is named as the user knows it, not by the name it was staged under.
    const QString said = json ? result.out : result.err;
    QVERIFY2(said.contains(path("out/01.wav") + "' output clipped") && !said.contains(".part"),
             qPrintable(said));
}

QTEST_MAIN(CliTest)
#include "tst_cli.moc"
