// SPDX-License-Identifier: GPL-3.0-or-later
#include "NameLimits.h"

#include "NativePath.h"

#include <QCoreApplication>
#include <climits>
#include <unistd.h>

namespace NameLimits
{

namespace
{

// The longest name the file system of path's nearest existing folder takes.
long longestName(const QByteArray &path)
{
    // The output itself need not exist yet, so the question goes to the folder it would be made
    // in.
    QByteArray folder = NativePath::folderOf(path);
    // With only "/a" present, "/a/b/c.wav" asks about "/a/b" and then "/a". The size check ends
    // the climb at "/", since folderOf never gives anything shorter.
    while (folder.size() > 1 && access(folder.constData(), F_OK) != 0)
        folder = NativePath::folderOf(folder);
    const long told = pathconf(folder.isEmpty() ? "/" : folder.constData(), _PC_NAME_MAX);
    // pathconf gives -1 both on failure and where there is no fixed limit; NAME_MAX stands in for
    // either.
    return told > 0 ? told : NAME_MAX;
}

} // namespace

QString problem(const QByteArray &path)
{
    // PATH_MAX counts the terminating null, which size() does not, so the longest path let through
    // has PATH_MAX - 1 bytes.
    if (path.size() >= PATH_MAX)
        return QCoreApplication::translate("NameLimits",
                                           "the output's name cannot exist: it is %1 bytes long, "
                                           "more than the %2 a path may have")
            .arg(path.size())
            .arg(PATH_MAX - 1);
    const long longest = longestName(path);
    // Lengths are counted in bytes, not characters.
    for (const QByteArray &part : path.split('/'))
        if (part.size() > longest)
            return QCoreApplication::translate("NameLimits",
                                               "the output's name cannot exist: its part "
                                               "\"%1…\" is %2 bytes long, more than the %3 its "
                                               "file system takes")
                .arg(NativePath::display(NativePath::decode(part.left(40))))
                .arg(part.size())
                .arg(longest);
    return {};
}

} // namespace NameLimits
