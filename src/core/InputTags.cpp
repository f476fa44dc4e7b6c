// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputTags.h"

using namespace WorkerProtocol;

// Gathers the naming tags of each input, one frame a file, and emits them in path order; a skipped
// file gets default fields, which hold its place in the list.
InputTags::InputTags(Platform &platform, const QStringList &paths, const QString &inputType,
                     QObject *parent)
    : InputReading(platform, paths, inputType, Kind::Tags, parent)
{
    m_fields.reserve(paths.size());
    // Told once the receiver is connected.
    QMetaObject::invokeMethod(this, &InputTags::readRest, Qt::QueuedConnection);
}

qsizetype InputTags::take(Kind kind, const QByteArray &message)
{
    qint32 index = 0;
    QStringList values;
    // The length check must come before the fixed indexes below. Values are matched to fields by
    // position alone, so both orders have to agree.
    if (kind != Kind::TagsRead || !WorkerProtocol::read(message, index, values) ||
        values.size() != namingTagKeys().size())
        return 0;
    m_fields.append({values.at(0), values.at(1), values.at(2), values.at(3), values.at(4),
                     values.at(5), values.at(6), values.at(7)});
    return 1;
}

void InputTags::skip(qsizetype count, const QString &)
{
    m_fields << QList<TagNaming::Fields>(count);
}

void InputTags::finish()
{
    emit read(m_fields);
}
