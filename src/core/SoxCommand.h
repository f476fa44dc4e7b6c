// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The words sox gets for one conversion, in their fixed order: "-V" when verbose, the input
// options, the input, the output options, the output, and the effects the chain adds (a
// down-mix), which are never a person's words.
namespace SoxCommand
{

QStringList argumentVector(bool verbose, const QStringList &inputOptions, const QString &input,
                           const QStringList &outputOptions, const QString &output,
                           const QStringList &effects = {});

// The word after "-t" in an option list; empty when there is none.
QString typeWord(const QStringList &options);

} // namespace SoxCommand
