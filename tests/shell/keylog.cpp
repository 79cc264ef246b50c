// A foreign window that reports every key event it receives, one line each on
// standard output as soon as it arrives: "window <id>" once shown, then
// "press <key> <modifiers>" and "release <key> <modifiers>" with Qt's key code
// and modifier bits in hexadecimal, "text <utf-8>" for typed text, and "focus"
// each time the window gets the keyboard focus (from then on keys reach it).

#include <QGuiApplication>
#include <QKeyEvent>
#include <QRasterWindow>

#include <cstdio>

namespace {

class KeyLog : public QRasterWindow {
protected:
    void keyPressEvent(QKeyEvent* e) override { report("press", e); }
    void keyReleaseEvent(QKeyEvent* e) override { report("release", e); }
    void paintEvent(QPaintEvent*) override {}
    void focusInEvent(QFocusEvent*) override {
        std::printf("focus\n");
        std::fflush(stdout);
    }

private:
    static void report(const char* what, QKeyEvent* e) {
        // Injected events of one key in the same millisecond look like auto-repeat
        // to Qt; they are reported all the same.
        std::printf("%s %x %x\n", what, unsigned(e->key()), unsigned(e->modifiers()));
        if (e->type() == QEvent::KeyPress && !e->text().isEmpty() && e->text().at(0).isPrint())
            std::printf("text %s\n", e->text().toUtf8().constData());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    KeyLog w;
    w.setTitle(QStringLiteral("keylog"));
    w.resize(200, 100);
    w.show();
    w.requestActivate();
    std::printf("window %llu\n", static_cast<unsigned long long>(w.winId()));
    std::fflush(stdout);
    return app.exec();
}
