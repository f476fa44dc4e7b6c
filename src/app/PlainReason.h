// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Why a conversion failed, in a person's words, from the detail that SoX's and the checks'
// words make up: "Damaged or incomplete file", "Not an audio file SoX can read", "Disk full"…;
// empty where none fits, so that SoX's words stand alone.
namespace PlainReason
{

QString of(const QString &detail);

} // namespace PlainReason
