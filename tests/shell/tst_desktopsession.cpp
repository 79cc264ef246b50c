// Which desktop the program chooses at start, from its switches and the
// environment.

#include "shell/startup/desktopsession.h"

#include <QTest>

using namespace tessaro;

class TestDesktopSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the command-line switches, three environment values handed straight to
    // ChooseDesktopSession, whether Wayland must be chosen, and the arguments that must be left
    // afterwards; a default QByteArray stands for a value that is not there.
    void choice_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<bool>("chooseWayland");
        QTest::addColumn<QStringList>("rest");
        const QStringList none;
        // "-m" is an ordinary argument; rows mixing it with platform switches check that it passes
        // through untouched while the switches are taken out.
        const QStringList minimized{QStringLiteral("-m")};
        QTest::newRow("X11 session")
            << minimized << QByteArray(":0") << QByteArray() << QByteArray() << false << minimized;
        QTest::newRow("Wayland without X") << minimized << QByteArray() << QByteArray("wayland-0")
                                           << QByteArray() << true << minimized;
        // XWayland present: the X11 path as before, unless asked.
        QTest::newRow("Wayland with XWayland")
            << none << QByteArray(":0") << QByteArray("wayland-0") << QByteArray() << false << none;
        // The switch is removed but "-m" stays: {"--platform-wayland", "-m"} leaves {"-m"}, and
        // Wayland is chosen even though an X display is present.
        QTest::newRow("switch to Wayland")
            << QStringList{QStringLiteral("--platform-wayland"), QStringLiteral("-m")}
            << QByteArray(":0") << QByteArray("wayland-0") << QByteArray() << true << minimized;
        QTest::newRow("switch to X11")
            << QStringList{QStringLiteral("-m"), QStringLiteral("--platform-x11")} << QByteArray()
            << QByteArray("wayland-0") << QByteArray() << false << minimized;
        // With both switches the later one decides, so Wayland wins over a present X display, and
        // both switches are removed, leaving an empty list.
        QTest::newRow("last switch wins")
            << QStringList{QStringLiteral("--platform-x11"), QStringLiteral("--platform-wayland")}
            << QByteArray(":0") << QByteArray() << QByteArray() << true << none;
        QTest::newRow("nothing at all")
            << none << QByteArray() << QByteArray() << QByteArray() << false << none;
        // Tests on the offscreen platform keep the path they always had.
        QTest::newRow("offscreen tests") << none << QByteArray() << QByteArray("wayland-0")
                                         << QByteArray("offscreen") << false << none;
        // An explicit switch overrides the offscreen platform value.
        QTest::newRow("offscreen, asked for Wayland")
            << QStringList{QStringLiteral("--platform-wayland")} << QByteArray()
            << QByteArray("wayland-0") << QByteArray("offscreen") << true << none;
        // Only the exact switches are taken; the rest stays for the command line.
        QTest::newRow("look-alike stays")
            << QStringList{QStringLiteral("-platform-wayland")} << QByteArray(":0") << QByteArray()
            << QByteArray() << false << QStringList{QStringLiteral("-platform-wayland")};
    }

    void choice() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, qpa);
        QFETCH(bool, chooseWayland);
        QFETCH(QStringList, rest);
        // Only the chosen session kind and the remaining parameters are compared.
        const TSessionChoice c = ChooseDesktopSession(args, display, wayland, qpa);
        QCOMPARE(c.Session == TDesktopSession::Wayland, chooseWayland);
        QCOMPARE(c.Parameters, rest);
    }

    // Asked for Wayland without a compositor: a clear refusal, and Qt is left alone.
    void waylandNeedsACompositor() {
        // Both variables are saved and restored before any QVERIFY runs, because a failing check
        // returns from the slot at once and would leave the process environment changed for later
        // tests; isNull tells an unset variable from one set to an empty value.
        const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
        const QByteArray savedQpa = qgetenv("QT_QPA_PLATFORM");
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("QT_QPA_PLATFORM");
        QString error;
        // With no WAYLAND_DISPLAY the call must fail, name the variable in the message, and leave
        // QT_QPA_PLATFORM unset.
        const bool refused = !PrepareWaylandPlatform(&error);
        const QByteArray qpaAfterRefusal = qgetenv("QT_QPA_PLATFORM");
        // With a compositor name the call succeeds even with a null error pointer and sets
        // QT_QPA_PLATFORM to "wayland".
        qputenv("WAYLAND_DISPLAY", "wayland-7");
        const bool accepted = PrepareWaylandPlatform(nullptr);
        const QByteArray qpaAfter = qgetenv("QT_QPA_PLATFORM");
        savedWayland.isNull() ? qunsetenv("WAYLAND_DISPLAY")
                              : qputenv("WAYLAND_DISPLAY", savedWayland);
        savedQpa.isNull() ? qunsetenv("QT_QPA_PLATFORM") : qputenv("QT_QPA_PLATFORM", savedQpa);
        QVERIFY(refused);
        QVERIFY(error.contains(QStringLiteral("WAYLAND_DISPLAY")));
        QVERIFY(qpaAfterRefusal.isEmpty());
        QVERIFY(accepted);
        QCOMPARE(qpaAfter, QByteArray("wayland"));
    }
};

// The GUI-less main is enough here: the choice and the environment handling need no widgets.
QTEST_GUILESS_MAIN(TestDesktopSession)
#include "tst_desktopsession.moc"
