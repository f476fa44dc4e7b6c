// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// A notice through the desktop's notification service (org.freedesktop.Notifications on the
// session bus), for a person whose window is not in front.
namespace DesktopNotice
{

// Sends title and body unless window is the active window. Returns at once: the call is
// asynchronous, and where no bus or no such service runs nothing is shown and nothing waits.
void show(const QWidget *window, const QString &title, const QString &body);

// The service and the object the notice goes to.
inline const QString service = QStringLiteral("org.freedesktop.Notifications");
inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace DesktopNotice
