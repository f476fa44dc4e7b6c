// SPDX-License-Identifier: GPL-3.0-or-later
#include "SafeLinks.h"

#include "core/NativePath.h"

#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

// Stands in for paths whose names are not plain with numbered symbolic links, kept in one
// temporary folder that forSox() creates when first needed. The destructor unlinks them before
// removing the folder, since rmdir takes only an empty one, so the links must not be used after
// this object is gone.
SafeLinks::~SafeLinks()
{
    if (m_folder.isEmpty())
        return;
    if (DIR *links = opendir(m_folder.constData())) {
        while (const dirent *entry = readdir(links))
            if (entry->d_name[0] != '.')
                unlink((m_folder + '/' + entry->d_name).constData());
        closedir(links);
    }
    rmdir(m_folder.constData());
}

QByteArray SafeLinks::forSox(const QByteArray &path, QList<QByteArray> &made)
{
    const QString name = NativePath::decode(path);
    if (NativePath::isPlain(name))
        return path;
    if (m_folder.isEmpty()) {
        QByteArray pattern = QByteArray(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/batch-converter-links-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return path;
        m_folder = pattern;
    }
    const qsizetype dot = NativePath::extensionDot(name);
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    // The counter keeps links apart when their targets share a name; a plain extension is carried
    // over, as in "3.flac".
    const QByteArray link = m_folder + '/' + QByteArray::number(m_count++) +
                            (NativePath::isPlain(extension) ? extension.toUtf8() : QByteArray());
    if (symlink(path.constData(), link.constData()) != 0)
        return path;
    made << link;
    return link;
}
