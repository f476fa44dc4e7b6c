// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a batch is told through the desktop's notification service when the window is not
// in front, and not at all when it is or where no such service runs. A private bus stands in for
// the desktop's.
#include "FakeSox.h"
#include "TestWindow.h"
#include "app/DesktopNotice.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// The desktop's notification server, as far as a notice goes.
class NoticeServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Each call to Notify adds one entry here and one to bodies, so equal indexes belong to the
    // same notice.
    QStringList titles;
    QStringList bodies;

public slots:
    // The parameter types and their order make up the D-Bus signature of the call, so the ignored
    // ones have to stay. The returned id counts from 1, as zero is not a valid notification id.
    uint Notify(const QString &, uint, const QString &, const QString &title, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        titles << title;
        bodies << body;
        // Emitted after both lists are filled, so a test that wakes on it reads the whole notice.
        emit notified();
        return uint(titles.size());
    }

signals:
    void notified();
};

class NoticeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void aWindowNotInFrontGetsTheSummary();
    void aWindowInFrontGetsNone();
    void withoutAServiceNothingWaits();
    void aBatchEndTellsWhatTheStatusBarSays();

private:
    QProcess m_bus;
    // Made anew for each test, so its lists start empty.
    std::unique_ptr<NoticeServer> m_server;
    std::unique_ptr<QDBusConnection> m_serverConnection;
};

void NoticeTest::initTestCase()
{
    // With --nofork the daemon stays the direct child of m_bus, so that kill() reaches it.
    // --print-address writes the address to its standard output.
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is needed (package dbus-daemon)");
    // A started process may not have printed yet, so this waits for a full line before it is read.
    QTRY_VERIFY(m_bus.canReadLine());
    const QByteArray address = m_bus.readLine().trimmed();
    // Before anything asks for the session bus, so that it is this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // The server has a named connection of its own, apart from sessionBus(), so it can take and
    // drop the service name as a separate peer.
    m_serverConnection = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromLatin1(address), "notice-server"));
    QVERIFY(m_serverConnection->isConnected());
    // Qt opens the session bus on first use and keeps it, so this call also ties the process to
    // the private bus.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void NoticeTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus("notice-server");
    m_bus.kill();
    m_bus.waitForFinished();
}

void NoticeTest::init()
{
    m_server = std::make_unique<NoticeServer>();
    // The object is registered before the service name is taken, so a caller that finds the name
    // also finds the object. Only slots are exported; the notified signal stays local.
    QVERIFY(m_serverConnection->registerObject(DesktopNotice::path, m_server.get(),
                                               QDBusConnection::ExportAllSlots));
    QVERIFY(m_serverConnection->registerService(DesktopNotice::service));
}

void NoticeTest::cleanup()
{
    // Undoes init() in reverse. The result is not checked, since withoutAServiceNothingWaits() has
    // already given up the name.
    m_serverConnection->unregisterService(DesktopNotice::service);
    m_serverConnection->unregisterObject(DesktopNotice::path);
    m_server.reset();
}

void NoticeTest::aWindowNotInFrontGetsTheSummary()
{
    QWidget window;
    // The spy has to exist before the notice is sent, or it could miss the signal.
    QSignalSpy notified(m_server.get(), &NoticeServer::notified);
    DesktopNotice::show(&window, "Batch finished", "2 converted, 1 failed in 0.4 s");
    // The server lives in this thread, so Notify runs only while an event loop does, as it does in
    // this wait.
    QVERIFY(notified.wait(5000));
    QCOMPARE(m_server->titles, QStringList{"Batch finished"});
    QCOMPARE(m_server->bodies, QStringList{"2 converted, 1 failed in 0.4 s"});
}

void NoticeTest::aWindowInFrontGetsNone()
{
    QWidget window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy notified(m_server.get(), &NoticeServer::notified);
    DesktopNotice::show(&window, "Batch finished", "2 converted in 0.4 s");
    // A notice sent now would come before this one.
    DesktopNotice::show(nullptr, "marker", "");
    QVERIFY(notified.wait(5000));
    QCOMPARE(m_server->titles, QStringList{"marker"});
}

void NoticeTest::withoutAServiceNothingWaits()
{
    m_serverConnection->unregisterService(DesktopNotice::service);
    DesktopNotice::show(nullptr, "Batch finished", "1 converted in 0.1 s");
    // Keeps the event loop running so that a stray notice could still arrive. The server object is
    // still registered; only its service name is gone.
    QTest::qWait(200);
    QVERIFY(m_server->titles.isEmpty());
}

void NoticeTest::aBatchEndTellsWhatTheStatusBarSays()
{
    QTemporaryDir dir;
    ScriptedPlatform platform;
    platform.settings.insert("path", dir.path());
    FakeSox fake(platform, dir);
    QFile input(dir.filePath("in.wav"));
    QVERIFY(input.open(QIODevice::WriteOnly) && input.write("x") == 1);
    // Closing writes the byte to disk before the window gets the file.
    input.close();
    TestWindow window(platform);
    window.soxView->addFilesToArray({input.fileName()});
    QVERIFY(window.run());
    const QString summary = window.statusText();
    // The time taken varies from run to run, so only the start is fixed. The notice must then
    // equal the whole text.
    QVERIFY(summary.startsWith("1 converted in "));
    // This notice is read from the scripted platform, not from the bus, and there must be exactly
    // one.
    QCOMPARE(platform.notices, QStringList{summary});
}

QTEST_MAIN(NoticeTest)
#include "tst_notice.moc"
