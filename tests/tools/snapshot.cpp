// Saves a picture of one X11 window as PNG, for the metainfo's screenshots
// (scripts/screenshots).
//
//   snapshot WINDOW-ID OUT.png

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const WId window = args.size() == 3 ? args[1].toULongLong(&ok, 0) : 0;
    if (!ok) {
        std::fputs("usage: snapshot WINDOW-ID OUT.png\n", stderr);
        return 1;
    }
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    if (picture.isNull() || !picture.save(args[2], "PNG")) {
        std::fprintf(stderr, "snapshot: could not save window %s to %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
