#pragma once

#include <QString>

// Outputs are written under a hidden temporary name of safe bytes beside their final place and
// moved there only when the conversion has succeeded, never over anything: a crash, a kill or a
// failure leaves no truncated file under a final name, and nothing of anyone else's is replaced.
namespace Staging
{

struct Created {
    QString path;  // empty when it could not be made
    QString error; // why not
};

// A new, empty, exclusively created file ".batch-converter-XXXXXX.part" in folder.
Created create(const QString &folder);

struct Moved {
    QString path;  // the name it now has; empty on failure
    QString error; // why it could not be moved
};

// Moves staged to wanted if that name is free, else to the first free name of wanted with
// 1, 2, … before its extension. Never replaces an existing entry.
Moved moveIntoPlace(const QString &staged, const QString &wanted);

// Moves staged to wanted, replacing whatever is there, in one step: the old file stays whole
// until the new one takes its name.
Moved moveOver(const QString &staged, const QString &wanted);

// Makes folder and the folders above it that are missing.
void makeFolders(const QString &folder);

void remove(const QString &path);

} // namespace Staging
