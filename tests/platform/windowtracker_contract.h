#pragma once
// What every WindowTracker must answer, as one table of cases: the scripted
// tracker runs it in a unit test (tst_windowtracker.cpp) and the X11 tracker
// under openbox on Xvfb (tst_windowtracker_x11.cpp), so that the paste logic
// tested against the fake meets the same rules on a desktop.
//
// A case names a stack of windows from the top down and steps against it.
// Windows are named by short texts; "unknown" is a window that does not exist.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTest>

namespace tessaro::test::trackercontract {

struct Window {
    QString name;
    bool own = false;  // a window of this process
    bool shown = true; // false: minimized
};

struct Step {
    enum Kind {
        Below,    // windowBelow(window) is `expect` ("" for none)
        Activate, // activate(window) succeeds and `window` comes to the front
        Refused,  // activate(window) fails
    };
    Kind kind = Below;
    QString window;
    QString expect;
};

inline const QString kUnknown = QStringLiteral("unknown");

// QTest rows: "topDown" (QList<Window>) and "steps" (QList<Step>).
inline void addRows() {
    QTest::addColumn<QList<Window>>("topDown");
    QTest::addColumn<QList<Step>>("steps");
    const Window o1{"o1", true}, o2{"o2", true}, a{"a"}, b{"b"}, h{"h", false, false};

    // The walk starts below the given window, whoever owns it and whether it
    // is shown, and passes over our own and minimized windows.
    QTest::newRow("walk") << QList<Window>{o1, h, o2, b, a}
                          << QList<Step>{{Step::Below, "o1", "b"}, {Step::Below, "b", "a"},
                                         {Step::Below, "a", ""},   {Step::Below, "h", "b"},
                                         {Step::Below, "o2", "b"}, {Step::Below, kUnknown, ""}};
    // An activated window goes on top of the whole stack.
    QTest::newRow("activate") << QList<Window>{o1, h, o2, b, a}
                              << QList<Step>{
                                     {Step::Activate, "a", ""}, {Step::Below, "a", "b"},
                                     {Step::Below, "o1", "b"},  {Step::Below, "b", ""},
                                     {Step::Activate, "b", ""}, {Step::Below, "b", "a"},
                                     {Step::Below, "a", ""},    {Step::Refused, kUnknown, ""}};
    // A minimized window that is activated is shown again and counts in the walk.
    QTest::newRow("activate minimized")
        << QList<Window>{o1, h, a}
        << QList<Step>{{Step::Below, "o1", "a"},   {Step::Activate, "h", ""},
                       {Step::Below, "o1", "a"},   {Step::Below, "a", ""},
                       {Step::Activate, "o1", ""}, {Step::Below, "o1", "h"},
                       {Step::Below, "h", "a"}};
    QTest::newRow("only own windows")
        << QList<Window>{o1, o2} << QList<Step>{{Step::Below, "o1", ""}, {Step::Below, "o2", ""}};
    QTest::newRow("only minimized below")
        << QList<Window>{a, h} << QList<Step>{{Step::Below, "a", ""}, {Step::Below, "h", ""}};
}

} // namespace tessaro::test::trackercontract

Q_DECLARE_METATYPE(tessaro::test::trackercontract::Window)
Q_DECLARE_METATYPE(tessaro::test::trackercontract::Step)
