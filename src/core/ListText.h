// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// A readable one-line rendering of a word or path list for the diagnostic lines:
// ("-t", "wav", "/music/a b.flac").
QString describeList(const QStringList &list);
