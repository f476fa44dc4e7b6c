#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Which paths count as audio files: by the extension of the last path component alone,
// compared exactly (case-sensitive).
namespace AudioFiles
{

const QStringList &audioFileExtensions();

// Position of the "." that starts the extension (the last "." of the last component), or -1.
qsizetype extensionDot(const QString &path);
// Text after that "."; empty when the last component has no ".".
QString pathExtension(const QString &path);
bool isAudioFile(const QString &path);

// Walks a folder depth first in the order the file system lists it. For each entry whose name
// has an audio extension, calls visit with folder + "/" + name; a subfolder is walked before it
// is itself considered. Links to folders are followed, but never into a folder that the walk is
// already inside. Unreadable folders contribute nothing.
void walkFolder(const QString &folder, const std::function<void(const QString &)> &visit);

} // namespace AudioFiles
