// The preview frame in the whole program on a private X server with a window
// manager: clips of every kind are selected in the collections frame and F4
// (a real key press through XTest) shows them; what the viewing control holds
// is read back. View as, save as, zoom and an HTML page that names a server
// are driven the same way, and documents read through text converters that
// the machine store lists (a tiny test converter, LibreOffice when installed).
// Screenshots of each preview kind go into the build
// folder's screenshots/ for a person to look at.

#include "tst_inprocess.h"

#include "clips/clip.h"
#include "clips/clipgroup.h"
#include "clips/ui/frclp.h"
#include "customization/cstaction.h"
#include "docking/ui/hpagecontrol.h"
#include "docking/ui/hpanel.h"
#include "settings/ui/inputdialog.h"
#include "shell/ui/frmain.h"
#include "shell/ui/statusline.h"
#include "viewer/formats/msofficeformats.h"
#include "viewer/formats/qrnformats.h"
#include "viewer/formats/qrnformatsmembers.h"
#include "viewer/ui/frviewer.h"
#include "viewer/ui/gredit2.h"
#include "viewer/ui/previewloader.h"
#include "viewer/ui/viewcontrols.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTcpServer>
#include <QTreeView>

using namespace tessaro;

namespace {

using test::saveScreenshot;
using test::screenshotFolder;

QByteArray fixture(const QString& name) {
    QFile f(QStringLiteral(TESSARO_FIXTURES "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Mean difference per channel of two pictures of the same size, 0..255.
double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 255;
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum +=
                qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return double(sum) / (3.0 * x.width() * x.height());
}

// A picture with four coloured quadrants: a check that finds swapped or
// mirrored rows and columns.
QImage quadrants(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::blue);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::green);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
    return image;
}

bool sameQuadrants(const QImage& image, int w, int h) {
    return image.size() == QSize(w, h) && image.pixel(2, 2) == QColor(Qt::red).rgb() &&
           image.pixel(w - 3, 2) == QColor(Qt::blue).rgb() &&
           image.pixel(2, h - 3) == QColor(Qt::green).rgb() &&
           image.pixel(w - 3, h - 3) == QColor(Qt::yellow).rgb();
}

// Answers the modal dialogs the program opens, one handler per kind, for as
// long as it lives.
class DialogDriver {
public:
    std::function<void(TfrExInputQuery*)> OnChoice;
    std::function<void(QFileDialog*)> OnFile;
    int MessageAnswer = IDYES;
    QStringList Seen;
    QStringList Questions; // texts of the yes/no questions answered
    QStringList Texts;     // texts of every message box

    DialogDriver() {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Each dialog once; a file dialog again when it is still up a
            // second later (it may ignore an accept while it settles).
            if (!dialog || !dialog->isVisible())
                return;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const QVariant at = dialog->property("drivenAt");
            if (at.isValid() &&
                (!qobject_cast<QFileDialog*>(dialog) || now - at.toLongLong() < 1000))
                return;
            dialog->setProperty("drivenAt", now);
            Seen << QString::fromLatin1(dialog->metaObject()->className());
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                Texts << box->text();
            if (auto* choice = qobject_cast<TfrExInputQuery*>(dialog); choice && OnChoice)
                OnChoice(choice);
            else if (auto* file = qobject_cast<QFileDialog*>(dialog)) {
                // The test drives a file dialog itself unless it says otherwise.
                if (OnFile)
                    OnFile(file);
            } else if (auto* box = qobject_cast<QMessageBox*>(dialog);
                       box && box->button(QMessageBox::Yes)) {
                Questions << box->text();
                box->button(MessageAnswer == IDYES ? QMessageBox::Yes : QMessageBox::No)->click();
            } else
                dialog->done(MessageAnswer);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

class TestGuiViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void f4ShowsEachKind_data();
    void f4ShowsEachKind();
    void htmlNeverReachesTheNetwork();
    void viewAsListsTheCandidatesInOrder();
    void saveAsRoundTrips_data();
    void saveAsRoundTrips();
    void zoomInAndOut();
    void converterFailuresEndInAnError();
    void selectAllAndDeselect_data();
    void selectAllAndDeselect();
    void escCancelsALongPictureLoad();
    void previewAsTabOfCollectionsSurvivesRestart();

private:
    TfrMain* window() const { return m_program->get()->MainWindow(); }
    TfrClp* frame() const { return m_program->get()->ClipFrame(); }
    TClipGroup* history() const { return frame() ? frame()->HistoryGroup() : nullptr; }
    TfrViewer* viewer() const { return window()->ViewerFrame(); }
    int rowOf(TClip* clip) const;
    // Selects the clip in the list with the pointer and presses `keys` there.
    bool selectAndPress(TClip* clip, const QString& keys);
    bool waitShown(const QString& fileName, int ms = kGuiWaitMs);

    QTemporaryDir m_dir;
    std::unique_ptr<test::InProcessProgram> m_program;
    QMap<QString, TClip*> m_clips;
    QString m_htmlFile;
    QString m_pngFile;
    QString m_tinyFile;
    QTcpServer m_server;
};

int TestGuiViewer::rowOf(TClip* clip) const {
    for (int i = 0; i < history()->Count(); ++i)
        if (history()->Clip(i) == clip)
            return i;
    return -1;
}

bool TestGuiViewer::selectAndPress(TClip* clip, const QString& keys) {
    if (!m_program->bringForward())
        return false;
    QTreeView* list = frame()->ListView();
    const QModelIndex index = list->model()->index(rowOf(clip), 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    if (!QTest::qWaitFor([&] { return list->hasFocus() && list->currentIndex() == index; },
                         kGuiWaitMs))
        return false;
    return test::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool TestGuiViewer::waitShown(const QString& fileName, int ms) {
    return QTest::qWaitFor(
        [&] { return viewer() && viewer()->Loaded().FileName == fileName && !viewer()->Loading(); },
        ms);
}

void TestGuiViewer::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
    // The machine store lists the tiny test converter, LibreOffice's and a
    // library that is no library.
    const QString garbage = m_dir.filePath(QStringLiteral("garbage.so"));
    QFile(garbage).open(QIODevice::WriteOnly);
    auto key = [](const char* family, const QString& name, const QString& path,
                  const QString& extensions) {
        return QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\Text "
                              "Converters\\Import\\%1]\n\"Name\"=\"%2\"\n\"Path\"=\"%3\"\n"
                              "\"Extensions\"=\"%4\"\n\n")
            .arg(QLatin1String(family), name, path, extensions);
    };
    const QString machine = m_dir.filePath(QStringLiteral("machine.reg"));
    QFile store(machine);
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write("Windows Registry Editor Version 5.00\n\n" +
                (key("MSWorksWin4", QStringLiteral("Tiny document"),
                     QStringLiteral(TESSARO_TINY_CONVERTER), QStringLiteral("tny")) +
                 key("MSWord8", QStringLiteral("Word 97 document"),
                     QStringLiteral(TESSARO_SOFFICE_CONVERTER), QStringLiteral("doc dot")) +
                 key("MSWordMac", QStringLiteral("Broken"), garbage, QStringLiteral("mcw")))
                    .toUtf8());
    store.close();
    qputenv("TESSARO_MACHINE_REG", machine.toUtf8());
    m_program = std::make_unique<test::InProcessProgram>(m_dir.filePath(QStringLiteral("run")));
    QCOMPARE(m_program->start(), -1);
    QVERIFY(QTest::qWaitForWindowExposed(window(), kGuiWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(history() && history()->Loaded(), kGuiWaitMs);

    // A page whose picture lives on a server, and a picture file.
    m_htmlFile = m_dir.filePath(QStringLiteral("page.html"));
    QFile html(m_htmlFile);
    QVERIFY(html.open(QIODevice::WriteOnly));
    html.write(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                              "<h1>Preview heading</h1><p>Gr\u00fc\u00dfe aus der Vorschau</p>"
                              "<img src=\"http://127.0.0.1:%1/remote.png\">"
                              "<script>document.write('script ran')</script></body></html>")
                   .arg(m_server.serverPort())
                   .toUtf8());
    html.close();
    m_pngFile = m_dir.filePath(QStringLiteral("quadrants.png"));
    QVERIFY(quadrants(64, 48).save(m_pngFile));
    m_tinyFile = m_dir.filePath(QStringLiteral("letter.tny"));
    QFile tiny(m_tinyFile);
    QVERIFY(tiny.open(QIODevice::WriteOnly));
    tiny.write("TINYDOC1\nDear reader,\nthis came through a converter.\n");
    tiny.close();
    const QString doc = m_dir.filePath(QStringLiteral("office-3-lines.doc"));
    QVERIFY(QFile::copy(QStringLiteral(TESSARO_FIXTURES "/office/office-3-lines.doc"), doc));

    TClipGroup* h = history();
    m_clips["text"] = h->AddText(0, "first line of the preview\nsecond line\n");
    m_clips["rtf"] = h->AddRTF(0, fixture(QStringLiteral("rtf/lo-3-lines.rtf")));
    m_clips["bitmap"] = h->AddBitmap(0, quadrants(40, 30));
    m_clips["emf"] =
        h->AddMetafile(0, fixture(QStringLiteral("metafile/inkscape-svg-tiny-40x20.emf")));
    m_clips["wmf"] =
        h->AddMetafile(0, fixture(QStringLiteral("metafile/inkscape-svg-tiny-40x20.wmf")));
    m_clips["html file"] = h->AddFiles(0, {m_htmlFile});
    m_clips["png file"] = h->AddFiles(0, {m_pngFile});
    m_clips["tiny file"] = h->AddFiles(0, {m_tinyFile});
    m_clips["office file"] = h->AddFiles(0, {doc});
    for (auto it = m_clips.cbegin(); it != m_clips.cend(); ++it)
        QVERIFY2(it.value(), qPrintable(it.key()));
    QTRY_COMPARE_WITH_TIMEOUT(frame()->ListView()->model()->rowCount(), h->Count(), kGuiWaitMs);
}

void TestGuiViewer::cleanupTestCase() {
    m_program.reset();
}

void TestGuiViewer::f4ShowsEachKind_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<int>("kind");
    QTest::newRow("text") << "text" << int(ckText);
    QTest::newRow("rtf") << "rtf" << int(ckFormattedText);
    QTest::newRow("bitmap") << "bitmap" << int(ckGraphics);
    QTest::newRow("emf") << "emf" << int(ckGraphics);
    QTest::newRow("wmf") << "wmf" << int(ckGraphics);
    QTest::newRow("html file") << "html file" << int(ckHTML);
    QTest::newRow("png file") << "png file" << int(ckGraphics);
    QTest::newRow("tiny file") << "tiny file" << int(ckFormattedText);
    QTest::newRow("office file") << "office file" << int(ckFormattedText);
}

void TestGuiViewer::f4ShowsEachKind() {
    QFETCH(QString, clip);
    QFETCH(int, kind);
    TClip* c = m_clips.value(clip);
    const QString file =
        c->Kind == ctFiles ? static_cast<TFilesClip*>(c)->FileAt(0) : c->ClipPath();
    if (clip == "office file" &&
        QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed");
    QVERIFY(selectAndPress(c, QStringLiteral("F4")));
    // LibreOffice takes its time to start.
    QVERIFY2(waitShown(file, clip == "office file" ? 90000 : kGuiWaitMs), qPrintable(file));
    QCOMPARE(int(viewer()->ContentKind()), kind);
    QVERIFY(viewer()->ShownWidget() && viewer()->ShownWidget()->isVisible());

    if (clip == "text") {
        QCOMPARE(viewer()->TextViewer()->toPlainText(),
                 QStringLiteral("first line of the preview\nsecond line"));
        QCOMPARE(viewer()->windowTitle(),
                 QStringLiteral("Clip %1 of %2").arg(rowOf(c) + 1).arg(history()->Name));
    } else if (clip == "rtf") {
        QString expected = QString::fromUtf8(fixture(QStringLiteral("rtf/lo-3-lines.txt")));
        expected.remove(QChar(0xFEFF));
        const QString shown = viewer()->RichTextViewer()->toPlainText();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.simplified(), expected.simplified());
    } else if (clip == "bitmap") {
        QVERIFY(sameQuadrants(viewer()->GraphicsView()->Picture(), 40, 30));
    } else if (clip == "png file") {
        QVERIFY(sameQuadrants(viewer()->GraphicsView()->Picture(), 64, 48));
    } else if (clip == "emf" || clip == "wmf") {
        // Against LibreOffice's rendering of the same file, scaled alike.
        const QImage reference(
            QStringLiteral(TESSARO_FIXTURES "/metafile/inkscape-svg-tiny-40x20.") + clip +
            QStringLiteral(".lo.png"));
        QVERIFY(!reference.isNull());
        const QImage shown = viewer()->GraphicsView()->Picture();
        QVERIFY(!shown.isNull());
        const double diff = meanDifference(
            shown.scaled(reference.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            reference);
        QVERIFY2(diff < 40, qPrintable(QString::number(diff)));
        // Not just paper: something was drawn.
        QVERIFY(meanDifference(shown, QImage(shown.size(), QImage::Format_RGB32)) > 1);
    } else if (clip == "tiny file") {
        QCOMPARE(viewer()->RichTextViewer()->toPlainText().trimmed(),
                 QStringLiteral("Dear reader,\nthis came through a converter."));
        QCOMPARE(viewer()->Loaded().Format->Description, QStringLiteral("Tiny document"));
    } else if (clip == "office file") {
        QString expected =
            QString::fromUtf8(fixture(QStringLiteral("office/office-3-lines.doc.txt")));
        expected.remove(QChar(0xFEFF));
        QCOMPARE(viewer()->RichTextViewer()->toPlainText().simplified(), expected.simplified());
    } else if (clip == "html file") {
        const QString text = viewer()->HtmlViewer()->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Preview heading")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Gr\u00fc\u00dfe aus der Vorschau")));
        QVERIFY(!text.contains(QStringLiteral("script ran")));
    }
    QTest::qWait(50); // one paint before the picture is taken
    saveScreenshot(window(), QStringLiteral("preview-%1.png").arg(clip).replace(' ', '-'));
}

void TestGuiViewer::htmlNeverReachesTheNetwork() {
    // The page shown above named a picture on our server.
    QVERIFY(viewer());
    viewer()->ForgetLoaded();
    viewer()->ShowFile(m_htmlFile, false);
    QVERIFY(waitShown(m_htmlFile));
    QTest::qWait(300);
    QVERIFY(!m_server.hasPendingConnections());
    QVERIFY(!m_server.waitForNewConnection(200));
}

void TestGuiViewer::viewAsListsTheCandidatesInOrder() {
    DialogDriver driver;
    QStringList offered;
    driver.OnChoice = [&](TfrExInputQuery* dialog) {
        for (int i = 0; i < dialog->lbInput->count(); ++i)
            offered << dialog->lbInput->item(i)->text();
        // The catch-all: the picture file read as text.
        dialog->lbInput->setCurrentRow(dialog->lbInput->count() - 1);
        dialog->btOk->click();
    };
    TClip* bitmap = m_clips.value("bitmap");
    QVERIFY(selectAndPress(bitmap, QStringLiteral("shift+F4")));
    QTRY_VERIFY_WITH_TIMEOUT(!offered.isEmpty(), kGuiWaitMs);
    QCOMPARE(offered, (QStringList{DescriptionForSample(QStringLiteral("file1.bmp")),
                                   QStringLiteral("ASCII text")}));
    QTRY_COMPARE_WITH_TIMEOUT(int(viewer()->ContentKind()), int(ckText), kGuiWaitMs);
    QVERIFY(viewer()->TextViewer()->toPlainText().startsWith(QLatin1String("BM")));

    // A metafile: its own format first, the catch-all last; Cancel keeps
    // what is shown.
    offered.clear();
    driver.OnChoice = [&](TfrExInputQuery* dialog) {
        for (int i = 0; i < dialog->lbInput->count(); ++i)
            offered << dialog->lbInput->item(i)->text();
        dialog->btCancel->click();
    };
    QVERIFY(selectAndPress(m_clips.value("emf"), QStringLiteral("shift+F4")));
    QTRY_VERIFY_WITH_TIMEOUT(!offered.isEmpty(), kGuiWaitMs);
    QCOMPARE(offered, (QStringList{DescriptionForSample(QStringLiteral("file1.wmf")),
                                   QStringLiteral("ASCII text")}));
    QTest::qWait(200);
    QCOMPARE(int(viewer()->ContentKind()), int(ckText));
}

void TestGuiViewer::saveAsRoundTrips_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("filter"); // index of the save dialog's filter
    QTest::addColumn<bool>("asks");  // the conversion question comes
    QTest::newRow("png as bitmap") << "png file"
                                   << "saved.bmp" << 0 << true;
    QTest::newRow("text as text") << "text"
                                  << "saved.txt" << 0 << false;
}

void TestGuiViewer::saveAsRoundTrips() {
    QFETCH(QString, clip);
    QFETCH(QString, target);
    QFETCH(int, filter);
    QFETCH(bool, asks);
    TClip* c = m_clips.value(clip);
    const QString file =
        c->Kind == ctFiles ? static_cast<TFilesClip*>(c)->FileAt(0) : c->ClipPath();
    QVERIFY(selectAndPress(c, QStringLiteral("F4")));
    QVERIFY(waitShown(file));

    const QString path = m_dir.filePath(target);
    // An older file of that name is replaced and leaves no backup behind.
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    // The save dialog as a user meets it: opened by the window's Save as
    // action, a name typed, a type picked, Save clicked; the questions that
    // follow (replace the old file, the conversion) answered Yes.
    const QList<TBasicFileFormat*> writers = viewer()->SaveFormats();
    QVERIFY(!writers.isEmpty());
    QVERIFY(!viewer()->SaveDialog());
    DialogDriver driver;
    window()->SetActiveFrame(viewer());
    TCSTAction* saveAs = window()->Action(QStringLiteral("acGNSaveAs"));
    QVERIFY(saveAs);
    saveAs->Update();
    QVERIFY(saveAs->isEnabled());
    QVERIFY(saveAs->Execute());
    QTRY_VERIFY_WITH_TIMEOUT(viewer()->SaveDialog() && viewer()->SaveDialog()->isVisible(),
                             kGuiWaitMs);
    auto* dialog = qobject_cast<QFileDialog*>(viewer()->SaveDialog());
    QVERIFY(dialog);
    QCOMPARE(dialog->nameFilters().size(), writers.size());
    dialog->selectNameFilter(dialog->nameFilters().value(filter));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    // As pasted: typing a path pops up the completer over the buttons.
    name->setText(path);
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    QVERIFY(save && save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer()->SaveDialog(), kGuiWaitMs);
    // Replacing the old file, then the conversion where it applies.
    QCOMPARE(driver.Questions.size(), asks ? 2 : 1);
    QCOMPARE(writers.value(filter)->WarnOnConversion() ||
                 viewer()->Loaded().Format->WarnOnConversion(),
             asks);
    QVERIFY(!QFile::exists(BackupName(path)));

    if (clip == "png file") {
        // A PNG can't be written: bitmap, JPEG, GIF in registry order.
        QCOMPARE(writers.size(), 3);
        QCOMPARE(writers.first(), FormatsRegistry().Items(0));
        QVERIFY(sameQuadrants(QImage(path).convertToFormat(QImage::Format_RGB32), 64, 48));
    } else if (clip == "text") {
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("first line of the preview\nsecond line\n"));
    }
}

void TestGuiViewer::zoomInAndOut() {
    QVERIFY(selectAndPress(m_clips.value("png file"), QStringLiteral("F4")));
    QVERIFY(waitShown(m_pngFile) || viewer()->Loaded().FileName == m_pngFile);
    QCOMPARE(int(viewer()->ContentKind()), int(ckGraphics));
    window()->SetActiveFrame(viewer());
    TCSTAction* in = window()->Action(QStringLiteral("acZoomIn"));
    TCSTAction* out = window()->Action(QStringLiteral("acZoomOut"));
    in->Update();
    QVERIFY(in->isEnabled());
    const double start = viewer()->GraphicsView()->Zoom();
    QVERIFY(in->Execute());
    QCOMPARE(viewer()->GraphicsView()->Zoom(), start * 1.5);
    saveScreenshot(window(), QStringLiteral("preview-zoomed.png"));
    out->Update();
    QVERIFY(out->Execute());
    QVERIFY(qAbs(viewer()->GraphicsView()->Zoom() - start) < 1e-3);
    // Text shown: zooming is off.
    QVERIFY(selectAndPress(m_clips.value("text"), QStringLiteral("F4")));
    QVERIFY(waitShown(m_clips.value("text")->ClipPath()));
    in->Update();
    QVERIFY(!in->isEnabled());
}

void TestGuiViewer::selectAllAndDeselect_data() {
    QTest::addColumn<QString>("clip");
    QTest::newRow("text") << "text";
    QTest::newRow("rich text") << "rtf";
    QTest::newRow("picture") << "png file";
}

// What the user selects in the preview with Ctrl+A, and drops with the Edit
// menu's "Deselect" (no key by default: Ctrl+D inserts the date): the whole text
// or the whole picture, then nothing.
void TestGuiViewer::selectAllAndDeselect() {
    QFETCH(QString, clip);
    TClip* c = m_clips.value(clip);
    const QString file =
        c->Kind == ctFiles ? static_cast<TFilesClip*>(c)->FileAt(0) : c->ClipPath();
    QVERIFY(selectAndPress(c, QStringLiteral("F4")));
    QVERIFY(waitShown(file) || viewer()->Loaded().FileName == file);
    QWidget* shown = viewer()->ShownWidget();
    QVERIFY(shown && shown->isVisible());
    // The user clicks into the preview, which makes it the active frame.
    auto* scroll = qobject_cast<QAbstractScrollArea*>(shown);
    QWidget* target = scroll ? scroll->viewport() : shown;
    const QPoint at = target->mapToGlobal(QPoint(4, 4));
    QVERIFY(test::xdotool(
        {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    QTRY_COMPARE_WITH_TIMEOUT(window()->ActiveFrame(), static_cast<QWidget*>(viewer()), kGuiWaitMs);

    const auto selected = [&]() -> QString {
        if (clip == "text")
            return viewer()->TextViewer()->textCursor().selectedText();
        if (clip == "rtf")
            return viewer()->RichTextViewer()->textCursor().selectedText();
        const TGrEdit2* view = viewer()->GraphicsView();
        return view->HasSelection() ? QStringLiteral("%1,%2 %3x%4")
                                          .arg(view->Selection().x())
                                          .arg(view->Selection().y())
                                          .arg(view->Selection().width())
                                          .arg(view->Selection().height())
                                    : QString();
    };
    QString whole;
    if (clip == "text")
        whole = viewer()->TextViewer()->toPlainText();
    else if (clip == "rtf")
        whole = viewer()->RichTextViewer()->toPlainText();
    else
        whole = QStringLiteral("0,0 64x48");
    whole.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    QVERIFY(selected().isEmpty());

    QVERIFY(test::xdotool({"key", "--clearmodifiers", "ctrl+a"}));
    QTRY_COMPARE_WITH_TIMEOUT(selected(), whole, kGuiWaitMs);

    // Edit > Deselect, opened with Alt+E and clicked with the pointer.
    QVERIFY(test::xdotool({"key", "--clearmodifiers", "alt+e"}));
    QMenu* menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())),
                             kGuiWaitMs);
    QAction* deselect = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().remove(QLatin1Char('&')) == QLatin1String("Deselect"))
            deselect = a;
    QVERIFY(deselect);
    QTRY_VERIFY_WITH_TIMEOUT(deselect->isEnabled(), kGuiWaitMs);
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(deselect).center());
    QVERIFY(test::xdotool({"mousemove", "--sync", QString::number(item.x()),
                           QString::number(item.y()), "click", "1"}));
    QTRY_VERIFY_WITH_TIMEOUT(selected().isEmpty(), kGuiWaitMs);
    QVERIFY(!menu->isVisible());
}

// Esc while a large picture is read: the read stops, the preview keeps the
// picture it showed before, and the next request reads the file again.
void TestGuiViewer::escCancelsALongPictureLoad() {
    // 8192 x 8192 pixels, each row one packed run per 128 pixels: a 3 MB file
    // whose rows take the decoder a while.
    const int side = 8192;
    QByteArray big = "8BPS" + QByteArray::fromHex("0001") + QByteArray(6, 0) +
                     QByteArray::fromHex("0003") + QByteArray::fromHex("00002000") +
                     QByteArray::fromHex("00002000") + QByteArray::fromHex("00080003");
    big += QByteArray(12, 0) + QByteArray::fromHex("0001"); // no palette, resources, layers
    big += QByteArray::fromHex("0080").repeated(3 * side);  // each row packs to 128 bytes
    for (const char value : {char(0x20), char(0xc0), char(0x60)})
        big += (QByteArray(1, char(0x81)) + value).repeated(side / 128).repeated(side);
    const QString bigFile = m_dir.filePath(QStringLiteral("large.psd"));
    QFile out(bigFile);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(big), big.size());
    out.close();
    TClip* bigClip = history()->AddFiles(0, {bigFile});
    QVERIFY(bigClip);
    QTRY_COMPARE_WITH_TIMEOUT(frame()->ListView()->model()->rowCount(), history()->Count(),
                              kGuiWaitMs);

    // What the preview shows before.
    QVERIFY(selectAndPress(m_clips.value("png file"), QStringLiteral("F4")));
    QVERIFY(waitShown(m_pngFile) || viewer()->Loaded().FileName == m_pngFile);
    QVERIFY(sameQuadrants(viewer()->GraphicsView()->Picture(), 64, 48));
    const QString caption = viewer()->windowTitle();

    QSignalSpy cancelled(viewer(), &TfrViewer::loadCancelled);
    TStatusLine* status = window()->StatusLine();
    QVERIFY(selectAndPress(bigClip, QStringLiteral("F4")));
    // The decoder reports its rows: the read is under way.
    QTRY_VERIFY_WITH_TIMEOUT(status->ProgressValue() > 0 && status->ProgressValue() < 100,
                             kGuiWaitMs);
    QVERIFY(viewer()->Loading());
    QVERIFY(test::xdotool({"key", "--clearmodifiers", "Escape"}));
    QTRY_COMPARE_WITH_TIMEOUT(cancelled.size(), 1, kGuiWaitMs);
    QCOMPARE(cancelled.at(0).at(0).toString(), bigFile);
    QVERIFY(!viewer()->Loading());
    QVERIFY(!QApplication::overrideCursor());
    // Esc did nothing else: the window is still there.
    QVERIFY(!window()->isMinimized());
    QVERIFY(window()->isVisible());
    // The decoder stopped at its next row, and no late report shows a bar.
    QTRY_VERIFY_WITH_TIMEOUT(!viewer()->Loader()->Busy(), kGuiWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(status->ProgressValue(), -1, kGuiWaitMs);
    QCOMPARE(viewer()->Loaded().FileName, m_pngFile);
    QCOMPARE(int(viewer()->ContentKind()), int(ckGraphics));
    QVERIFY(sameQuadrants(viewer()->GraphicsView()->Picture(), 64, 48));
    QCOMPARE(viewer()->windowTitle(), caption);
    QCOMPARE(status->PanelText(TStatusLine::spMessage), QStringLiteral("Loading cancelled."));

    // Asked again, the file is read to the end.
    QVERIFY(selectAndPress(bigClip, QStringLiteral("F4")));
    QVERIFY(waitShown(bigFile, 120000));
    const QImage shown = viewer()->GraphicsView()->Picture();
    QCOMPARE(shown.size(), QSize(side, side));
    QCOMPARE(shown.pixel(side - 1, side - 1), qRgb(0x20, 0xc0, 0x60));
    QCOMPARE(cancelled.size(), 1);
    // Back to the small picture for the tests that follow.
    QVERIFY(selectAndPress(m_clips.value("png file"), QStringLiteral("F4")));
    QVERIFY(waitShown(m_pngFile));
}

void TestGuiViewer::converterFailuresEndInAnError() {
    // The library that is no library was skipped at start, and said so.
    QFile log(m_program->folders().path("state") + QStringLiteral("/tessaro/Log/Quorrin.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    QVERIFY2(lines.contains("MSWordMac skipped"), lines.constData());
    QVERIFY(lines.contains("Text converter MSWorksWin4"));

    // A converter that fails and one that never answers: the error, and the
    // window goes on answering meanwhile.
    SetConverterTimeLimits(2000, 1500);
    DialogDriver driver;
    driver.MessageAnswer = IDOK;
    QElapsedTimer gap;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    connect(&tick, &QTimer::timeout, [&] { longest = qMax(longest, gap.restart()); });
    for (const char* body : {"FAIL", "HANG"}) {
        const QString path = m_dir.filePath(QStringLiteral("%1.tny").arg(QLatin1String(body)));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("TINYDOC1\n") + body + "\n");
        f.close();
        TClip* c = history()->AddFiles(0, {path});
        QTRY_COMPARE_WITH_TIMEOUT(frame()->ListView()->model()->rowCount(), history()->Count(),
                                  kGuiWaitMs);
        driver.Texts.clear();
        // View, as its key asks the main window (the key itself is proven above).
        window()->ShowClip(c, false);
        gap.start();
        longest = 0;
        tick.start();
        QTRY_VERIFY2_WITH_TIMEOUT(!driver.Texts.isEmpty(), qPrintable(driver.Seen.join(' ')),
                                  kGuiWaitMs);
        tick.stop();
        const QString shown = driver.Texts.constFirst();
        QVERIFY2(shown.contains(QStringLiteral("Error import using MS Office converter")),
                 qPrintable(shown));
        QVERIFY2(longest < 500, qPrintable(QString::number(longest)));
    }
    SetConverterTimeLimits(kDefaultConverterCheckLimitMs, kDefaultConverterTimeLimitMs);
    // The next clip previews as ever.
    QVERIFY(selectAndPress(m_clips.value("text"), QStringLiteral("F4")));
    QVERIFY(waitShown(m_clips.value("text")->ClipPath()));
}

void TestGuiViewer::previewAsTabOfCollectionsSurvivesRestart() {
    QVERIFY(viewer() && frame());
    THPanel* panel = window()->DockPanel();
    // The preview frame dropped onto the middle of the collections frame.
    QVERIFY(viewer()->DockTo(panel, frame(), TDockAlign::Client));
    auto* pc = qobject_cast<THPageControl*>(viewer()->PageControl());
    QVERIFY(pc);
    QCOMPARE(pc->count(), 2);
    QCOMPARE(pc->tabPosition(), QTabWidget::South);
    QCOMPARE(panel->DockTree()->DockedControls(), (QList<QWidget*>{pc}));
    QTest::qWait(50);
    saveScreenshot(window(), QStringLiteral("preview-as-tab.png"));
    const QStringList pages{pc->widget(0)->objectName(), pc->widget(1)->objectName()};

    m_program->stop();
    m_clips.clear();
    QCOMPARE(m_program->start(), -1);
    QVERIFY(QTest::qWaitForWindowExposed(window(), kGuiWaitMs));
    THPageControl* restored = window()->findChild<THPageControl*>();
    QVERIFY(restored);
    QCOMPARE(restored->count(), 2);
    QCOMPARE((QStringList{restored->widget(0)->objectName(), restored->widget(1)->objectName()}),
             pages);
    QCOMPARE(viewer()->PageControl(), restored);
    QCOMPARE(frame()->PageControl(), restored);
    QCOMPARE(restored->tabPosition(), QTabWidget::South);

    // Dragged out again through the frame protocol: the site dissolves.
    QVERIFY(viewer()->DockTo(window()->DockPanel(), restored, TDockAlign::Right));
    QTRY_VERIFY_WITH_TIMEOUT(!window()->findChild<THPageControl*>(), kGuiWaitMs);
    QCOMPARE(window()->DockPanel()->DockTree()->DockedControls().size(), 2);
}

TESSARO_GUI_TEST_MAIN(TestGuiViewer)
#include "tst_gui_viewer.moc"
