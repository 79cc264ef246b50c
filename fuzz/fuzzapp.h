#pragma once
// The Qt application some targets need (fonts, pictures, text documents), made
// once on the offscreen platform for the whole fuzzing run.

#include <QGuiApplication>

inline void ensureFuzzApp() {
    static int argc = 3;
    static char arg0[] = "fuzz";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}
