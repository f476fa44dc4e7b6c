// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliBatch.h"
#include "CliOptions.h"
#include "core/NativePath.h"
#include "core/SystemPlatform.h"
#include "core/Translations.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <syslog.h>

namespace
{

// The real machine without the window's diagnostic lines on standard output, which belongs to
// the per-file lines here; the log goes to syslog alone, the reason of a failure being on its
// line already.
class CliPlatform : public SystemPlatform
{
public:
    void diagnostic(const QString &) override {}
    void log(const QString &line) override { syslog(LOG_ERR, "%s", line.toUtf8().constData()); }
};

} // namespace

int main(int argc, char *argv[])
{
    // The listing threads' heaps grow in steps of this rather than of what each allocation
    // lacks: a walk of 20,000 files made 4,500 mprotect calls, a tenth of a sync's time.
    mallopt(M_TOP_PAD, 16 << 20);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("batch-converter"));
    QCoreApplication::setApplicationName(QStringLiteral("batch-converter-cli"));
    Translations::install(app);
    QCoreApplication::setApplicationVersion(QStringLiteral(BATCH_CONVERTER_VERSION));
    // Not app.arguments(): that turns bytes that are not UTF-8 into U+FFFD, and a name so
    // changed is some other file's.
    const ParsedOptions parsed = parseOptions(NativePath::arguments(argc, argv));
    if (!parsed.options) {
        const QString usage = QCoreApplication::translate(
            "CliOptions",
            "Usage: batch-converter-cli [options] INPUT... -o OUTPUT_FOLDER (see --help)");
        std::fprintf(stderr, "batch-converter-cli: %s\n%s\n",
                     parsed.error.toLocal8Bit().constData(), usage.toLocal8Bit().constData());
        return 2;
    }
    CliPlatform platform;
    CliBatch batch(platform, *parsed.options);
    batch.start();
    const int status = app.exec();
    // Everything is said and written, the manifest closed: what is left is memory, which the
    // end of the process gives back at once, where taking apart the entries of a library of
    // 20,000 files one by one costs a sync with nothing to do a tenth of its time. Every worker
    // has ended before the loop returns (WorkerReaper).
    std::fflush(nullptr);
    std::_Exit(status);
}
