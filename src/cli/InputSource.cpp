// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputSource.h"

#include "core/NativePath.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace InputSource
{

std::optional<QStringList> readList(const QString &file, bool nullSeparated)
{
    // Opened by its bytes, which QFile would change where they are not UTF-8. Standard input
    // stays open: a descriptor 0 set free would become the next pipe, which a child then loses.
    const bool standardInput = file == QLatin1String("-");
    const int descriptor = standardInput
                               ? STDIN_FILENO
                               : ::open(NativePath::encode(file).constData(), O_RDONLY | O_CLOEXEC);
    QFile list;
    if (descriptor < 0 ||
        !list.open(descriptor, QIODevice::ReadOnly,
                   standardInput ? QFileDevice::DontCloseHandle : QFileDevice::AutoCloseHandle))
        return std::nullopt;
    const QByteArray all = list.readAll();
    if (list.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringList names;
    for (const QByteArray &name : all.split(nullSeparated ? '\0' : '\n'))
        if (!name.isEmpty())
            names << NativePath::decode(name);
    return names;
}

} // namespace InputSource
