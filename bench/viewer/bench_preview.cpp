// Selection -> preview shown, and how long the GUI thread is held while the
// user moves through clips at the keyboard's repeat rate. The preview frame
// runs in a window of its own (offscreen platform unless QT_QPA_PLATFORM says
// otherwise); "shown" means the control holds the content and has painted once.
//
//   bench_preview [--runs N]
//
// Cases: a 1 MB text, a 2000 x 2000 PNG, a 50-page RTF (selection -> shown,
// median and max of N runs); 200 files selected one after another every 33 ms
// with a preview delay of 0 (every selection starts a load): the longest gap
// between two ticks of a 1 ms GUI-thread timer.

#include "customization/cstactionlist.h"
#include "docking/ui/mainservices.h"
#include "settings/localtimer.h"
#include "support/nullmainservices.h"
#include "viewer/ui/frviewer.h"
#include "viewer/ui/gredit2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace tessaro;

namespace {

using Services = test::NullMainServices;

QString makeText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray line = "The quick brown fox jumps over the lazy dog, line ";
    qint64 written = 0;
    for (int i = 0; written < 1024 * 1024; ++i) {
        const QByteArray l = line + QByteArray::number(i) + '\n';
        f.write(l);
        written += l.size();
    }
    return path;
}

QString makePng(const QString& path) {
    QImage image(2000, 2000, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb(x * 255 / 2000, y * 255 / 2000, int(rng.bounded(64)));
    }
    image.save(path, "png", 1);
    return path;
}

// About 50 pages: 1000 paragraphs of 60 words with some formatting.
QString makeRtf(const QString& path) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                     "{\\colortbl;\\red200\\green0\\blue0;}\n";
    for (int p = 0; p < 1000; ++p) {
        rtf += "\\pard\\sa120 ";
        if (p % 20 == 0)
            rtf += "{\\f1\\b\\fs32 Chapter " + QByteArray::number(p / 20 + 1) + "}\\par\\pard ";
        for (int w = 0; w < 60; ++w) {
            if (w % 15 == 3)
                rtf += "{\\i emphasised} ";
            else if (w % 15 == 9)
                rtf += "{\\cf1\\b coloured} ";
            else
                rtf += "word" + QByteArray::number(w) + ' ';
        }
        rtf += "\\par\n";
    }
    rtf += "}";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(rtf);
    return path;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--runs")
            runs = qMax(1, atoi(argv[i + 1]));

    QTemporaryDir dir;
    const QString text = makeText(dir.filePath("big.txt"));
    const QString png = makePng(dir.filePath("big.png"));
    const QString rtf = makeRtf(dir.filePath("pages.rtf"));

    Services services;
    TLocalTimer timer;
    TfrViewerDeps deps;
    deps.Main = &services;
    deps.Timer = &timer;
    TfrViewer viewer(deps);
    viewer.resize(900, 700);
    viewer.show();
    QApplication::processEvents();

    std::printf("%-28s %10s %10s\n", "selection -> shown", "median ms", "max ms");
    const struct {
        const char* Name;
        QString File;
    } cases[] = {{"1 MB text", text}, {"2000x2000 PNG", png}, {"50-page RTF", rtf}};
    for (const auto& c : cases) {
        QList<double> times;
        for (int r = 0; r < runs; ++r) {
            viewer.ForgetLoaded();
            bool done = false;
            auto conn = QObject::connect(&viewer, &TfrViewer::shown,
                                         [&](const QString&, const QString&) { done = true; });
            QElapsedTimer t;
            t.start();
            viewer.ShowFile(c.File, false);
            while (!done)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // One paint of what is shown.
            if (QWidget* w = viewer.ShownWidget())
                w->repaint();
            times << t.nsecsElapsed() / 1e6;
            QObject::disconnect(conn);
        }
        std::printf("%-28s %10.1f %10.1f\n", c.Name, median(times),
                    *std::max_element(times.begin(), times.end()));
    }

    // Arrowing through 200 clips: each selection schedules a preview with no
    // delay; the GUI thread must keep ticking.
    timer.SetInterval(viewer.TimerHandle(), 0);
    QList<QString> files;
    for (int i = 0; i < 200; ++i)
        files << (i % 3 == 0 ? text : i % 3 == 1 ? png : rtf);
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = qMax(worst, now - last);
        last = now;
    });
    tick.start();
    int next = 0;
    QTimer keys;
    keys.setInterval(33);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (next >= files.size()) {
            keys.stop();
            return;
        }
        viewer.ForgetLoaded();
        viewer.PreviewFileLater(files[next++], 0);
    });
    keys.start();
    while (next < files.size() || viewer.Loading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    std::printf("200 selections every 33 ms: longest GUI-thread gap %.1f ms\n", worst / 1e6);
    return 0;
}
