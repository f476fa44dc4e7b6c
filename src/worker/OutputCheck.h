// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>

struct ConversionJob;

// Looks at what a job's chain wrote under its staging name once every stage has exited: is it
// there, as long as the input, whole; copies the tags; decodes it in full where that is asked
// for or the disk gave trouble (troubled, set here too when the disk runs short). Fills the
// job's record; decides nothing.
namespace OutputCheck
{

void check(ConversionJob &job, std::atomic_bool &troubled);

// The type an output's tags are read and written as: the container an encoder made ("m4a"),
// else sox's type of the output.
QString tagType(const QString &outputType, const QByteArray &output);

} // namespace OutputCheck
