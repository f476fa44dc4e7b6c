#pragma once

#include "ui/QtPlatform.h"

// The real platform, with the diagnostic lines formatted as usual but not printed, so that the
// benchmark's own figures stay readable.
class BenchPlatform : public QtPlatform
{
public:
    void diagnostic(const QString &line) override { diagnosticBytes += line.size(); }
    void log(const QString &line) override { logLines << line; }
    void beep() override {}

    qsizetype diagnosticBytes = 0;
    QStringList logLines;
};
