// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Outputs are written under a hidden temporary name of safe bytes beside their final place and
// moved there only when the conversion has succeeded, never over anything: a crash, a kill or a
// failure leaves no truncated file under a final name, and nothing of anyone else's is replaced.
// Whoever writes a staging file holds an exclusive lock on it for as long as it is in use, so
// that one nobody holds is known to be left over from a run that stopped.
namespace Staging
{

struct Created {
    QByteArray path; // empty when it could not be made
    int fd = -1;     // open for reading and writing, locked; the caller closes it
    QString error;   // why not
};

// A new, empty, exclusively created and locked file ".batch-converter-XXXXXX.part" in folder.
Created create(const QByteArray &folder);

struct Moved {
    QByteArray path; // the name it now has; empty on failure
    QString error;   // why it could not be moved
};

// Moves staged to wanted if that name is free, else to the first free name of wanted with
// 1, 2, … before its extension; where the plan numbered wanted (number of numberedFrom), to the
// first free one after it. Never replaces an existing entry.
Moved moveIntoPlace(const QByteArray &staged, const QByteArray &wanted,
                    const QByteArray &numberedFrom = {}, int number = 0);

// Moves staged to wanted, replacing whatever is there, in one step: the old file stays whole
// until the new one takes its name.
Moved moveOver(const QByteArray &staged, const QByteArray &wanted);

// Flushes a file's data, then the folder that names it, to disk; empty when done, else why not.
QString syncData(int fd);
QString syncFolder(const QByteArray &folder);

// Whether the file system of an open file has no room left for another write of a chain (less
// than a mebibyte, counting the blocks this user may take).
bool full(int fd);

// Removes the staging files in folder that no process holds; how many.
int sweep(const QByteArray &folder);

void remove(const QByteArray &path);

bool isStagingName(QByteArrayView name);

} // namespace Staging
