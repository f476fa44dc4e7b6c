// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Batch.h"
#include "TagNaming.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

// What a batch's outputs are to be, from its choices and its files.
namespace BatchOutputs
{

// A file's naming fields: a track's from its sheet, another's as read (by index).
TagNaming::Fields fieldsOf(const QList<BatchFile> &files, int index,
                           const QHash<int, TagNaming::Fields> &tags);
// The wanted output of each file at indexes, before any name is made unique: a copy keeps its
// own extension, an other file its name beside its folder's outputs.
QStringList wanted(const Batch::Choices &choices, const QList<BatchFile> &files,
                   const QList<int> &indexes, const QHash<int, TagNaming::Fields> &tags);
// Everything that makes an output what it is, hashed: a sync makes again an output whose print
// changed.
QByteArray fingerprint(const Batch::Choices &choices, const BatchFile &file);

} // namespace BatchOutputs
