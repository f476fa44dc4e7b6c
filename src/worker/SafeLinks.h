// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

// Names of safe bytes for sox, which takes some bytes of a path for its own syntax: a symbolic
// link per awkward path in a private folder, made on first need and removed with this object.
class SafeLinks
{
public:
    SafeLinks() = default;
    ~SafeLinks();
    SafeLinks(const SafeLinks &) = delete;
    SafeLinks &operator=(const SafeLinks &) = delete;

    // path itself where its bytes are safe, else a link to it that keeps its extension, by which
    // sox tells the type; a link made is added to made, for its owner to remove.
    QByteArray forSox(const QByteArray &path, QList<QByteArray> &made);

private:
    QByteArray m_folder;
    int m_count = 0;
};
