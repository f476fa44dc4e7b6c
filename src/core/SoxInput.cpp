/*
 * Decides whether a path may go to sox, testing the playlist name first and by its text alone, so
 * that such a name is refused even when no file exists there.
 */
#include "SoxInput.h"

#include "NativePath.h"

#include <QCoreApplication>

namespace SoxInput
{

bool isPlaylistName(const QString &path)
{
    return path.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".pls"), Qt::CaseInsensitive);
}

QString refusal(const QString &path)
{
    if (isPlaylistName(path))
        return QCoreApplication::translate("SoxInput", "a playlist, which is not converted");
    if (NativePath::exists(path) && !NativePath::isRegularFile(path))
        return QCoreApplication::translate("SoxInput", "not a regular file");
    return {};
}

} // namespace SoxInput
