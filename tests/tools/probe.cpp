// A foreign program for the keyboard and window tests: one window with a text
// field. It prints "window <id>" once the window is shown, and writes the
// field's text (UTF-8) to the file named by --out each time F12 reaches it, by
// way of a temporary file renamed into place so a reader never sees half of it.
//
//   probe --out FILE [--title TEXT] [--minimized]

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

class Field : public QLineEdit {
public:
    explicit Field(QString out) : m_out(std::move(out)) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F12) {
            dump();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    void dump() {
        if (m_out.isEmpty())
            return;
        const QString tmp = m_out + QStringLiteral(".part");
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(text().toUtf8());
        f.close();
        QFile::remove(m_out);
        QFile::rename(tmp, m_out);
    }
    QString m_out;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOption({QStringLiteral("out"), QStringLiteral("file for the field's text"),
                 QStringLiteral("file")});
    p.addOption({QStringLiteral("title"), QStringLiteral("window title"), QStringLiteral("text")});
    p.addOption({QStringLiteral("minimized"), QStringLiteral("start minimized")});
    p.process(app);

    QWidget w;
    w.setWindowTitle(p.isSet(QStringLiteral("title")) ? p.value(QStringLiteral("title"))
                                                      : QStringLiteral("probe"));
    auto* layout = new QVBoxLayout(&w);
    auto* field = new Field(p.value(QStringLiteral("out")));
    layout->addWidget(field);
    w.resize(300, 60);
    if (p.isSet(QStringLiteral("minimized")))
        w.showMinimized();
    else
        w.show();
    field->setFocus();
    std::printf("window %llu\n", static_cast<unsigned long long>(w.winId()));
    std::fflush(stdout);
    return app.exec();
}
