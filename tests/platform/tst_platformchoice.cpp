// Which platform plugin the program asks Qt for, from the environment.
#include "PlatformChoice.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QObject>
#include <QTest>

// Checks the choice of platform plugin in two halves. ChoosePlatform is given made-up environments
// through the table, and CurrentPlatformEnvironment is checked against variables set or removed in
// the real process. The last test joins the two, passing what was read from an empty environment
// on to the choice.
class TestPlatformChoice : public QObject {
    Q_OBJECT
private slots:
    void choosePlatform_data();
    void choosePlatform();
    void readsTheProcessEnvironment();
    void unsetVariablesReadAsEmpty();
};

void TestPlatformChoice::choosePlatform_data()
{
    // The first three columns are the input, where an empty string stands for a variable that
    // isn't set. The other two are the result: an empty platform means that no plugin is asked
    // for, either because the user has already named one or because there is no display.
    QTest::addColumn<QString>("qtQpaPlatform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("refused");

    // The user's own choice stands even where it needs no display at all, or
    // where X11 would be available.
    QTest::newRow("user-offscreen-no-display") << "offscreen"
                                               << ""
                                               << ""
                                               << "" << false;
    // The platform stays empty although both displays are there: Qt reads QT_QPA_PLATFORM itself,
    // so the program has nothing to add.
    QTest::newRow("user-wayland-over-xwayland") << "wayland"
                                                << ":0"
                                                << "wayland-0"
                                                << "" << false;
    QTest::newRow("user-xcb-on-wayland-only") << "xcb"
                                              << ""
                                              << "wayland-0"
                                              << "" << false;

    QTest::newRow("x11-session") << ""
                                 << ":0"
                                 << ""
                                 << "xcb" << false;
    QTest::newRow("ssh-forwarded-x11") << ""
                                       << "localhost:10.0"
                                       << ""
                                       << "xcb" << false;
    // A Wayland session with XWayland: X11 lets the program place its windows.
    QTest::newRow("wayland-session-with-xwayland") << ""
                                                   << ":1"
                                                   << "wayland-0"
                                                   << "xcb" << false;
    // Wayland is chosen only when DISPLAY is empty; the row above, with both set, gives xcb.
    QTest::newRow("wayland-without-xwayland") << ""
                                              << ""
                                              << "wayland-0"
                                              << "wayland" << false;

    // An empty platform alone doesn't tell a refusal from the user's own choice, which is why the
    // refused column exists.
    QTest::newRow("no-display") << ""
                                << ""
                                << ""
                                << "" << true;
    QTest::newRow("text-console") << ""
                                  << ""
                                  << ""
                                  << "" << true;
    // A session that calls itself Wayland but has no socket reaches no server.
    QTest::newRow("wayland-session-without-socket") << ""
                                                    << ""
                                                    << ""
                                                    << "" << true;
}

void TestPlatformChoice::choosePlatform()
{
    QFETCH(QString, qtQpaPlatform);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, platform);
    QFETCH(bool, refused);

    // The values are matched to the fields by position and all three are strings, so a wrong order
    // would compile and merely mix up the variables.
    const PlatformChoice choice = ChoosePlatform(PlatformEnvironment{qtQpaPlatform, display, waylandDisplay});

    QCOMPARE(choice.platform, platform);
    if (!refused) {
        // An empty message is the sign that the program may start, so it has to be empty in every
        // row that isn't refused, including those with an empty platform.
        QCOMPARE(choice.noDisplayMessage, QString());
        return;
    }
    // One line for the terminal that names the program and what it looked for.
    const QString &message = choice.noDisplayMessage;
    QVERIFY(!message.isEmpty());
    QVERIFY2(!message.contains(QLatin1Char('\n')), qPrintable(message));
    QVERIFY2(message.startsWith(QLatin1String("memobar: ")), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("DISPLAY")), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("WAYLAND_DISPLAY")), qPrintable(message));
}

void TestPlatformChoice::readsTheProcessEnvironment()
{
    ScopedEnvironment env;
    // Three different values, so that a field filled from the wrong variable shows up.
    env.set("QT_QPA_PLATFORM", "minimal");
    env.set("DISPLAY", ":7");
    env.set("WAYLAND_DISPLAY", "wayland-3");

    const PlatformEnvironment read = CurrentPlatformEnvironment();
    QCOMPARE(read.qtQpaPlatform, QStringLiteral("minimal"));
    QCOMPARE(read.display, QStringLiteral(":7"));
    QCOMPARE(read.waylandDisplay, QStringLiteral("wayland-3"));
}

void TestPlatformChoice::unsetVariablesReadAsEmpty()
{
    ScopedEnvironment env;
    // Whoever runs the test may have these variables set in their session, so they are removed
    // first; otherwise the result would depend on the machine.
    env.unset("QT_QPA_PLATFORM");
    env.unset("DISPLAY");
    env.unset("WAYLAND_DISPLAY");

    const PlatformEnvironment read = CurrentPlatformEnvironment();
    // A missing variable arrives as an empty string, the same form that the table above uses for
    // it.
    QVERIFY(read.qtQpaPlatform.isEmpty());
    QVERIFY(read.display.isEmpty());
    QVERIFY(read.waylandDisplay.isEmpty());
    // With nothing set, the program refuses to start rather than guess.
    QVERIFY(!ChoosePlatform(read).noDisplayMessage.isEmpty());
}

// A QCoreApplication is enough here: the tests only compare the chosen names and load no platform
// plugin, so they also run without a display.
QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"
