// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the command line are two faces of one batch: the same inputs and choices give
// the same order, the same state of each file, the same output names and the same summary.
#include "SoxTools.h"
#include "TestWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace
{

// What a face made of a batch, in words both can be put into.
struct Outcome {
    QStringList inputs;
    QStringList states;
    QStringList outputs;
    QString summary;
};

QString word(FileState state)
{
    switch (state) {
    case FileState::Converted:
    case FileState::ConvertedWithWarnings:
        return QStringLiteral("converted");
    case FileState::Failed:
        return QStringLiteral("failed");
    case FileState::Skipped:
        return QStringLiteral("skipped");
    case FileState::Cancelled:
        return QStringLiteral("cancelled");
    case FileState::NotStarted:
        return QStringLiteral("not_started");
    default:
        return QStringLiteral("other");
    }
}

// The summary without its time, which differs between any two runs.
QString untimed(const QString &summary)
{
    return summary.section(QStringLiteral(" in "), 0, 0);
}

QString nameOf(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

// A staging file with bytes in it: a conversion is under way.
bool converting(const QString &folder)
{
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (file.fileName().endsWith(QLatin1String(".part")) && file.size() > 0)
            return true;
    return false;
}

} // namespace

class FacesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bothFacesTellOneBatchAlike_data();
    void bothFacesTellOneBatchAlike();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // An output folder as every run of a case finds it.
    QString freshOutput(const QString &name);
    Outcome throughTheWindow(const QString &policy, bool cancel);
    // The lines run for the summary, the JSON run for each file.
    Outcome throughTheCommandLine(const QString &policy, bool cancel);
    QProcess *startCli(const QStringList &arguments, const QString &output, bool cancel);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void FacesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Names whose natural order is not the file system's, a broken file, and an input whose
    // output name is taken.
    QVERIFY(QDir().mkpath(path("Music/sub")));
    for (const char *name : {"1", "10", "11", "2", "12", "21", "100", "3", "20"})
        QVERIFY(SoxTools::makeTone(path(QStringLiteral("Music/%1.wav").arg(name)), {}, 0.1));
    QVERIFY(SoxTools::makeTone(path("Music/sub/taken.flac"), {}, 0.1));
    QFile broken(path("Music/sub/broken.flac"));
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("fLaC but nothing else") > 0);
    broken.close();
    // For the cancelled run: the second file takes long enough to be stopped mid-way.
    QVERIFY(QDir().mkpath(path("Long")));
    QVERIFY(SoxTools::makeTone(path("Long/1.wav"), {}, 0.1));
    QVERIFY(SoxTools::makeTone(path("Long/2.wav"), {"-r", "44100", "-c", "2"}, 600));
    QVERIFY(SoxTools::makeTone(path("Long/3.wav"), {}, 0.1));
}

void FacesTest::cleanup()
{
    m_dir.reset();
}

QString FacesTest::freshOutput(const QString &name)
{
    const QString folder = path(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile taken(folder + "/taken.mp3");
    if (taken.open(QIODevice::WriteOnly))
        taken.write("someone else's");
    return folder;
}

Outcome FacesTest::throughTheWindow(const QString &policy, bool cancel)
{
    ScriptedPlatform platform;
    platform.settings.insert("path", freshOutput("window"));
    platform.confirmAnswers = {true};
    TestWindow window(platform);
    QComboBox *type = window.combo("toFormat");
    type->setCurrentIndex(type->findData(".mp3"));
    QComboBox *whenTaken = window.combo("whenTaken");
    whenTaken->setCurrentIndex(whenTaken->findData(policy));
    window.soxView->addFilesToArray({path(cancel ? "Long" : "Music")});
    window.button("runButton")->click();
    if (cancel) {
        if (!QTest::qWaitFor(
                [&] {
                    return converting(path("window")) &&
                           window.stateOfRow(1) == FileState::Converting;
                },
                30000))
            qWarning("the second file did not start");
        window.button("cancelButton")->click();
    }
    if (!window.waitForIdle())
        qWarning("the window's batch did not end");
    Outcome outcome;
    outcome.inputs = window.soxView->inputFiles();
    const QStringList outputs = window.soxView->outputFiles();
    for (int row = 0; row < outcome.inputs.size(); ++row) {
        const FileState state = window.stateOfRow(row);
        outcome.states << word(state);
        outcome.outputs << (state == FileState::Converted || state == FileState::Skipped
                                ? nameOf(outputs.value(row))
                                : QString());
    }
    outcome.summary = untimed(window.statusText());
    return outcome;
}

QProcess *FacesTest::startCli(const QStringList &arguments, const QString &output, bool cancel)
{
    auto *cli = new QProcess(this);
    cli->start(QStringLiteral(BATCH_CONVERTER_CLI),
               QStringList{"--jobs", "1", "--type", "mp3"} << arguments << "-o" << output);
    if (!cli->waitForStarted())
        qWarning("the command line did not start");
    if (cancel) {
        // As in the window: once the first is done and the second is under way.
        if (!QTest::qWaitFor([&] { return QFile::exists(output + "/1.mp3") && converting(output); },
                             30000))
            qWarning("the second file did not start");
        ::kill(pid_t(cli->processId()), SIGINT);
    }
    if (!cli->waitForFinished(120000))
        qWarning("the command line did not end");
    return cli;
}

Outcome FacesTest::throughTheCommandLine(const QString &policy, bool cancel)
{
    const QString folder = path(cancel ? "Long" : "Music");
    Outcome outcome;
    std::unique_ptr<QProcess> text(
        startCli({"--existing", policy, folder}, freshOutput("lines"), cancel));
    const QStringList lines =
        QString::fromUtf8(text->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    outcome.summary = untimed(lines.value(lines.size() - 1));
    std::unique_ptr<QProcess> json(
        startCli({"--json", "--existing", policy, folder}, freshOutput("json"), cancel));
    for (const QString &line :
         QString::fromUtf8(json->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        if (object.contains("summary"))
            continue;
        const QString state = object.value("state").toString();
        outcome.inputs << object.value("input").toString();
        outcome.states << state;
        outcome.outputs << (state == "converted" || state == "skipped"
                                ? nameOf(object.value("output").toString())
                                : QString());
    }
    return outcome;
}

void FacesTest::bothFacesTellOneBatchAlike_data()
{
    QTest::addColumn<QString>("policy");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("summary");
    QTest::newRow("rename") << "rename" << false << "10 converted, 1 failed";
    QTest::newRow("skip") << "skip" << false << "9 converted, 1 failed, 1 skipped";
    QTest::newRow("replace") << "replace" << false << "10 converted, 1 failed";
    QTest::newRow("cancelled") << "rename" << true << "Cancelled: 1 converted, 2 cancelled";
}

void FacesTest::bothFacesTellOneBatchAlike()
{
    QFETCH(QString, policy);
    QFETCH(bool, cancel);
    QFETCH(QString, summary);
    const Outcome window = throughTheWindow(policy, cancel);
    const Outcome cli = throughTheCommandLine(policy, cancel);
    QCOMPARE(cli.inputs, window.inputs);
    QCOMPARE(cli.states, window.states);
    QCOMPARE(cli.outputs, window.outputs);
    QCOMPARE(cli.summary, window.summary);
    QCOMPARE(window.summary, summary);
    if (!cancel) {
        // Natural order, below the folder as the file system's order is not.
        QStringList names;
        for (const QString &input : window.inputs)
            names << input.mid(path("Music/").size());
        QCOMPARE(names,
                 (QStringList{"1.wav", "2.wav", "3.wav", "10.wav", "11.wav", "12.wav", "20.wav",
                              "21.wav", "100.wav", "sub/broken.flac", "sub/taken.flac"}));
    }
}

QTEST_MAIN(FacesTest)
#include "tst_faces.moc"
