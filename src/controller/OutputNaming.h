#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace OutputNaming
{

// outputFolder + "/" + input's last component without its extension + "." + the type title
// without its first character, joined as plain strings.
QString outputFileFor(const QString &input, const QString &outputFolder,
                      const QString &outputTypeTitle);

// Renames, in place, every output that names an existing file or one that an earlier entry
// already took: "song.wav" becomes "song1.wav", else "song2.wav", and so on, so that a batch
// never overwrites a file and no two inputs share an output.
void avoidCollisions(QStringList &outputs, const std::function<bool(const QString &)> &exists);

// An entry that does not start with "/" is taken relative to the working folder, so that no
// entry can reach sox as an option word.
QString absoluteEntry(const QString &entry, const QString &workingFolder);

} // namespace OutputNaming
