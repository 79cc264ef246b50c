#pragma once
// main() for tests that run against a real X server: the server is up and
// DISPLAY set before QGuiApplication connects, on the xcb platform whatever the
// environment says.
//
//   TESSARO_X11_TEST_MAIN(TestClipboard)          // bare server
//   TESSARO_X11_TEST_MAIN_WITH_WM(TestPaste)      // server with openbox
//   TESSARO_X11_WIDGETS_TEST_MAIN(TestGui, QApplication)  // openbox, widgets

#include "xvfbsession.h"

#include <QGuiApplication>
#include <QTest>

#include <cstdio>

#define TESSARO_X11_TEST_MAIN_IMPL(TestClass, wm, Application)                                     \
    int main(int argc, char** argv) {                                                              \
        tessaro::test::XvfbSession xvfb(wm);                                                       \
        if (!xvfb.isRunning()) {                                                                   \
            std::fprintf(stderr, "no X server: %s\n", qPrintable(xvfb.errorString()));             \
            return 1;                                                                              \
        }                                                                                          \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                         \
        Application app(argc, argv);                                                               \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

#define TESSARO_X11_TEST_MAIN(TestClass)                                                           \
    TESSARO_X11_TEST_MAIN_IMPL(TestClass, tessaro::test::XvfbSession::WindowManager::None,         \
                               QGuiApplication)
#define TESSARO_X11_TEST_MAIN_WITH_WM(TestClass)                                                   \
    TESSARO_X11_TEST_MAIN_IMPL(TestClass, tessaro::test::XvfbSession::WindowManager::Openbox,      \
                               QGuiApplication)
// Tests that open windows of the program need the widgets application (or a
// subclass of it) and a window manager.
#define TESSARO_X11_WIDGETS_TEST_MAIN(TestClass, Application)                                      \
    TESSARO_X11_TEST_MAIN_IMPL(TestClass, tessaro::test::XvfbSession::WindowManager::Openbox,      \
                               Application)
