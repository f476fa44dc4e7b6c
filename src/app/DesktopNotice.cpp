// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWidget>

namespace DesktopNotice
{

void show(const QWidget *window, const QString &title, const QString &body)
{
    if (window && window->isActiveWindow())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName()}};
    // Application, no notice to replace, icon, title, body, no actions, hints, the server's
    // own time-out.
    call << QGuiApplication::applicationDisplayName() << uint(0)
         << QStringLiteral("org.batchconverter.BatchConverter") << title << body << QStringList()
         << hints << int(-1);
    bus.asyncCall(call);
}

} // namespace DesktopNotice
