// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Whether a file of this name can exist where it is to be made: no part of it longer than the
// file system takes (255 bytes on most), the whole within what a path may be. Asked before a
// conversion, so that a name that cannot be made fails before the work, not after it.
namespace NameLimits
{

// Empty when the name can exist, else why not, for a person.
QString problem(const QByteArray &path);

} // namespace NameLimits
