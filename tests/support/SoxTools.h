#pragma once

#include <QString>
#include <QStringList>

// Real sox and soxi, for making test audio and checking results.
namespace SoxTools
{

// sox -n <format options> path synth <seconds> sine 440; true on success.
bool makeTone(const QString &path, const QStringList &formatOptions = {}, double seconds = 0.2);
// soxi -<flag> path, trimmed; empty on failure.
QString soxi(const QString &path, char flag);

// Length in seconds as sox measures it by decoding the file (also for types whose header
// holds no length); negative on failure.
double decodedSeconds(const QString &path);

} // namespace SoxTools
