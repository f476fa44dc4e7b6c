// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputSheets.h"

#include <QCoreApplication>

using namespace WorkerProtocol;

InputSheets::InputSheets(Platform &platform, const QStringList &paths, const QString &inputType,
                         QObject *parent)
    : InputReading(platform, paths, inputType, Kind::Sheets, parent)
{
    m_sheets.reserve(paths.size());
    // Told once the receiver is connected.
    QMetaObject::invokeMethod(this, &InputSheets::readRest, Qt::QueuedConnection);
}

qsizetype InputSheets::take(Kind kind, const QByteArray &message)
{
    qint32 index = 0;
    AlbumSheet sheet;
    if (kind != Kind::SheetRead || !WorkerProtocol::read(message, index, sheet))
        return 0;
    m_sheets.append(sheet);
    return 1;
}

void InputSheets::skip(qsizetype count, const QString &why)
{
    // A sheet whose reading ended its reader is not one to cut an album by; nor is one no reader
    // could be started for, which says why.
    AlbumSheet lost;
    lost.problem =
        why.isEmpty()
            ? QCoreApplication::translate("InputSheets",
                                          "its CUE sheet could not be read: the reader ended on it")
            : QCoreApplication::translate("InputSheets", "its CUE sheet could not be read: %1")
                  .arg(why);
    m_sheets << QList<AlbumSheet>(count, lost);
}

void InputSheets::finish()
{
    emit read(m_sheets);
}
