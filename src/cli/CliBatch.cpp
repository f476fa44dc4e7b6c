#include "CliBatch.h"

#include "core/AddReport.h"
#include "core/AudioFiles.h"
#include "core/ConsoleSink.h"
#include "core/InputTags.h"
#include "core/NativePath.h"
#include "core/OutputNaming.h"
#include "core/Platform.h"
#include "core/QuitOnSignal.h"
#include "core/SoxCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <unistd.h>

namespace
{

// sox's own reports, shown only with --verbose, on standard error so that standard output
// keeps one line per file.
class ReportConsole : public ConsoleSink
{
public:
    explicit ReportConsole(bool shown) : m_shown(shown) {}
    void clear() override {}
    void append(const QString &addition) override
    {
        if (m_shown)
            std::fputs(addition.toLocal8Bit().constData(), stderr);
    }
    void removeAll(const QString &) override {}
    void useConsoleFont() override {}
    void scrollToEnd() override {}

private:
    bool m_shown;
};

QString shown(const QString &path)
{
    return NativePath::display(path);
}

void print(FILE *stream, const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

CliBatch::CliBatch(Platform &platform, CliOptions options, QObject *parent)
    : QObject(parent), m_platform(platform), m_options(std::move(options)),
      m_console(std::make_unique<ReportConsole>(m_options.verbose)),
      m_terminal(!m_options.json && isatty(STDOUT_FILENO))
{
}

CliBatch::~CliBatch() = default;

void CliBatch::start()
{
    // Absolute first, so that a folder given as "Music" has a root to mirror below.
    QStringList given;
    for (const QString &input : m_options.inputs)
        given << OutputNaming::absoluteEntry(input, QDir::currentPath());
    const AudioFiles::Collected collected =
        AudioFiles::collect(given, [](const QString &) { return false; });
    // What the window's status bar would say of this add, on standard error.
    if (const QString report = AddReport::text(int(collected.found.size()), collected);
        !report.isEmpty())
        print(stderr, report);
    const QStringList &inputs = collected.found;
    const QString folder =
        m_options.outputFolder.isEmpty()
            ? QString()
            : OutputNaming::absoluteEntry(m_options.outputFolder, QDir::currentPath());
    if (!m_options.namePattern.isEmpty()) {
        // Named from their tags, read by a worker first.
        m_tags = std::make_unique<InputTags>(m_platform, inputs,
                                             SoxCommand::typeWord(m_options.inputOptions));
        connect(m_tags.get(), &InputTags::read, this,
                [this, inputs, folder](const QList<TagNaming::Fields> &fields) {
                    m_tags.release()->deleteLater();
                    run(inputs,
                        OutputNaming::namedOutputs(inputs, fields, folder, m_options.namePattern,
                                                   m_options.outputTypeTitle),
                        folder);
                });
        return;
    }
    run(inputs,
        OutputNaming::wantedOutputs(inputs, collected.roots, folder, m_options.placement,
                                    m_options.outputTypeTitle),
        folder);
}

void CliBatch::run(const QStringList &inputs, const QStringList &wanted, const QString &folder)
{
    const QList<OutputNaming::Resolved> resolved =
        OutputNaming::resolve(wanted, QSet<QString>(inputs.cbegin(), inputs.cend()),
                              m_options.whenTaken, NativePath::exists);
    for (qsizetype i = 0; i < inputs.size(); ++i)
        m_jobs.append(
            {inputs.at(i), resolved.at(i).output, resolved.at(i).skip, resolved.at(i).replaces});

    if (m_options.dryRun) {
        for (qsizetype i = 0; i < m_jobs.size(); ++i) {
            const BatchJob &job = m_jobs.at(i);
            const QString what = job.skip      ? tr("skip: %1 exists").arg(shown(job.output))
                                 : job.replace ? tr("replace %1").arg(shown(job.output))
                                               : shown(job.output);
            print(stdout, shown(job.input) + QStringLiteral(" -> ") + what);
        }
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return;
    }
    if (m_options.placement != OutputNaming::Placement::BesideInput) {
        NativePath::makeFolders(folder);
        if (!NativePath::isDirectory(folder) ||
            access(NativePath::encode(folder).constData(), W_OK | X_OK) != 0) {
            print(
                stderr,
                tr("batch-converter-cli: cannot write to the output folder %1").arg(shown(folder)));
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(2); }, Qt::QueuedConnection);
            return;
        }
    }

    // Ctrl+C, a closed terminal or a kill stops every child and ends the batch the way Cancel
    // does.
    m_interrupt = new QuitOnSignal(this);
    connect(m_interrupt, &QuitOnSignal::quitRequested, this, &CliBatch::interrupted);
    m_clock.start();
    m_batch = std::make_unique<BatchRun>(m_platform, *m_console, *this, m_jobs,
                                         BatchRun::Command{m_options.inputOptions,
                                                           m_options.outputOptions, 0,
                                                           m_options.keepTags, m_options.verify},
                                         m_options.jobs);
    connect(m_batch.get(), &BatchRun::jobStarted, this, &CliBatch::jobStarted);
    connect(m_batch.get(), &BatchRun::jobEnded, this, &CliBatch::jobEnded);
    connect(m_batch.get(), &BatchRun::finished, this, &CliBatch::finished);
    connect(m_batch.get(), &BatchRun::leftoversRemoved, this, [](int count) {
        print(stderr, count == 1
                          ? tr("Removed 1 file left by an earlier run that stopped")
                          : tr("Removed %1 files left by an earlier run that stopped").arg(count));
    });
    m_batch->start();
}

void CliBatch::interrupted()
{
    m_interrupted = true;
    if (m_batch)
        m_batch->cancel();
}

void CliBatch::jobStarted(int job)
{
    m_startedAt.insert(job, m_clock.elapsed());
}

void CliBatch::jobEnded(int job, const BatchRun::JobEnd &end)
{
    const BatchJob &wanted = m_jobs.at(job);
    QString state;
    switch (end.result) {
    case BatchRun::Result::Converted:
        ++m_converted;
        state = QStringLiteral("converted");
        break;
    case BatchRun::Result::Skipped:
        ++m_skipped;
        state = QStringLiteral("skipped");
        break;
    case BatchRun::Result::Cancelled:
        ++m_cancelled;
        state = QStringLiteral("cancelled");
        break;
    case BatchRun::Result::Failed:
    case BatchRun::Result::NotStarted:
        ++m_failed;
        state = QStringLiteral("failed");
        break;
    }
    const QString output = end.output.isEmpty() ? wanted.output : end.output;
    const double seconds = (m_clock.elapsed() - m_startedAt.value(job)) / 1000.0;
    if (m_options.json) {
        QJsonObject object{{QStringLiteral("input"), shown(wanted.input)},
                           {QStringLiteral("output"), shown(output)},
                           {QStringLiteral("state"), state},
                           {QStringLiteral("reason"), end.detail},
                           {QStringLiteral("seconds"), seconds}};
        if (!end.warnings.isEmpty())
            object.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(end.warnings));
        print(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        return;
    }
    // On a terminal a file converted cleanly is only counted; one with warnings is named, so
    // that they are not lost under the progress line.
    if (end.result == BatchRun::Result::Converted && (!m_terminal || !end.warnings.isEmpty()))
        line(tr("converted: %1 -> %2").arg(shown(wanted.input), shown(output)));
    else if (end.result == BatchRun::Result::Skipped && !m_terminal)
        line(tr("skipped: %1: %2").arg(shown(wanted.input), end.detail));
    else if (end.result == BatchRun::Result::Failed || end.result == BatchRun::Result::NotStarted)
        line(tr("failed: %1: %2").arg(shown(wanted.input), end.detail));
    for (const QString &warning : end.warnings)
        line(tr("  warning: %1").arg(warning));
    drawProgress();
}

void CliBatch::line(const QString &text)
{
    // Above the progress line, which is drawn again after it.
    if (m_terminal)
        std::fputs("\r\033[K", stdout);
    print(stdout, text);
}

void CliBatch::drawProgress()
{
    if (!m_terminal)
        return;
    const int done = m_converted + m_failed + m_skipped + m_cancelled;
    const qsizetype total = m_jobs.size();
    QString left;
    if (done > 0 && done < total) {
        const qint64 seconds = m_clock.elapsed() * (total - done) / done / 1000;
        left = tr(", about %1:%2 left").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
    }
    const QString text = tr("%1 of %2 done, %3 failed, %4 skipped%5")
                             .arg(done)
                             .arg(total)
                             .arg(m_failed)
                             .arg(m_skipped)
                             .arg(left);
    std::fputs(("\r\033[K" + text).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void CliBatch::finished()
{
    const QString summary =
        tr("%1 converted, %2 failed, %3 skipped%4 in %5 s")
            .arg(m_converted)
            .arg(m_failed)
            .arg(m_skipped)
            .arg(m_interrupted || m_cancelled > 0
                     ? tr(", %1 not converted (interrupted)")
                           .arg(m_jobs.size() - m_converted - m_failed - m_skipped)
                     : QString())
            .arg(m_clock.elapsed() / 1000.0, 0, 'f', 1);
    if (m_options.json) {
        const QJsonObject object{
            {QStringLiteral("summary"),
             QJsonObject{{QStringLiteral("converted"), m_converted},
                         {QStringLiteral("failed"), m_failed},
                         {QStringLiteral("skipped"), m_skipped},
                         {QStringLiteral("interrupted"), m_interrupted},
                         {QStringLiteral("seconds"), m_clock.elapsed() / 1000.0}}}};
        print(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    } else {
        line(summary);
    }
    const int status = m_interrupted ? 130 : m_failed > 0 ? 1 : 0;
    QMetaObject::invokeMethod(
        qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}
