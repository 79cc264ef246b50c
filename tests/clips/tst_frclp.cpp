// The collections frame driven as a user would: keys and mouse in the list,
// deleting into the trash, drops of foreign data and of the frame's own clips,
// the hover over a collection, the properties dialog, case change, clearing,
// the parameter record and the row heights of each kind of clip.
#include "browser/shfileoperator.h"
#include "clips/capturehook.h"
#include "clips/clipgroup.h"
#include "clips/ui/cliplistdelegate.h"
#include "clips/ui/frclp.h"
#include "clips/ui/frclpviews.h"
#include "clips/ui/frcollprops.h"
#include "customization/cstactionlist.h"
#include "docking/ui/mainservices.h"
#include "localization/localizator.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakehotkeys.h"
#include "platform/registry.h"
#include "settings/reginistorage.h"
#include "settings/ui/frconf.h"
#include "settings/ui/inputdialog.h"
#include "settings/ui/messagebox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

using namespace tessaro;

namespace {

// The main window as the frame sees it, recording what it is asked.
class FakeMain : public TMainServices {
public:
    // Set by Fixture::create and cleared by recreate before the old frame is destroyed.
    // GroupChanged checks it, so a group change reported while no frame exists is dropped instead
    // of reaching a deleted frame.
    TfrClp* Frame = nullptr;
    // Owns every action that add() creates. Actions() hands it to the frame, which runs the paste,
    // copy, delete and preferences actions from it by name.
    TCSTActionList List;
    // Each action run and each recorded main-window call, in order. keysAndMouse compares the
    // whole list, so one extra entry fails a row.
    QStringList Calls;
    // Last text given to ShowClipPosition; the delete, clear and count tests compare it with the
    // frame's status strings.
    QString ClipPosition;
    // Name of the last context menu the frame asked for; only the name is kept, not the point or
    // the form.
    QString LastMenu;
    TClip* ShownClip = nullptr;

    FakeMain() {
        // The actions the frame runs, as the main window binds them.
        add("acEDPaste", [this] {
            // The frame pastes first and SendPaste is logged after it. Because add() logs the
            // action's name before running this body, Enter yields exactly "acEDPaste",
            // "SendPaste".
            Frame->PasteSelected();
            Calls << QStringLiteral("SendPaste");
        });
        add("acEDCopy", [this] { Frame->CopySelected(); });
        add("acDelete", [this] { Frame->DeleteSelected(); });
        add("acGNParams", [this] { Calls << QStringLiteral("Preferences"); });
    }
    // Each action is parented to List, which therefore deletes it. The lambda captures `name` as a
    // pointer, and every call in the constructor passes a string literal, which lives for the
    // whole program.
    void add(const char* name, std::function<void()> run) {
        auto* action = new TCSTAction(&List, QLatin1String(name));
        action->setParent(&List);
        // The name is logged before the body runs. That way an action whose body throws or fails a
        // check still shows up in Calls.
        action->OnExecute = [this, name, run](TCSTAction*) {
            Calls << QLatin1String(name);
            run();
        };
    }

    // These progress, status and preview hooks do nothing, because no test here checks them.
    void ShowProgress(int, const QString&) override {}
    void LoadStarted() override {}
    void LoadEnded() override {}
    void ShowStatusText(const QString&) override {}
    void ShowClipPosition(const QString& text) override { ClipPosition = text; }
    void ShowPreviewInfo(const QString&) override {}
    // Services.GroupChanged is routed here too (see Fixture), so a change made in the clip layer
    // reaches the frame by the same path the real main window gives it.
    void GroupChanged(TClipGroup* group) override {
        if (Frame)
            Frame->GroupChanged(group);
    }
    void GroupPropsChanged(TClipGroup*) override { Calls << QStringLiteral("GroupPropsChanged"); }
    void PreviewClipLater(TClip*) override {}
    void PreviewFileLater(const QString&) override {}
    // Only remembers the clip; the second argument is ignored.
    void ShowClip(TClip* clip, bool) override { ShownClip = clip; }
    void ShowFile(const QString&, bool) override {}
    // Logged as "Browse " followed by the folder, in the same list as the actions.
    void BrowseFolder(const QString& folder) override {
        Calls << QLatin1String("Browse ") + folder;
    }
    void SendPaste() override {}
    TCSTActionList& Actions() override { return List; }
    // Only the menu name is kept, so contextMenus can tell the menus for text, RTF and file clips
    // apart.
    void PopupContextMenu(const QString& name, const QPoint&, THForm*) override { LastMenu = name; }
    void UpdateActions() override {}
    // With no parent, the frame's dialogs open as top-level modal windows; onNextModal finds them
    // through activeModalWidget.
    QWidget* DialogParent() override { return nullptr; }
};

// Members are destroyed in reverse order. The frame, declared after `main`, `services` and the
// fakes, therefore goes first, while everything it points to still exists.
struct Fixture {
    QTemporaryDir dir;
    platform::Registry registry;
    platform::FakeHotKeys hotKeys;
    platform::FakeClipboard clipboard;
    TClipServices services;
    FakeMain main;
    std::unique_ptr<TfrClp> frame;
    // Counts calls to deps.Minimize; keysAndMouse and the hot-key test expect 0 or 1.
    int minimized = 0;

    Fixture() {
        services.HotKeys = &hotKeys;
        services.Clipboard = &clipboard;
        // Strings resolve through GetString, which reads the localizator that initTestCase
        // installs, so a fixture built outside the test case has no language strings.
        services.LanguageString = [](int n) { return GetString(n); };
        // Folder deletion is handed to TShFileOperator's background deletion.
        services.DeleteFolder = [](const QString& folder) {
            TShFileOperator::DeleteInBackground({folder});
        };
        // Completes the route from the clip services, through FakeMain, to the frame.
        services.GroupChanged = [this](TClipGroup* g) { main.GroupChanged(g); };
        // The installation's defaults give the history and the trash their size.
        for (const char* key : {"Clipboard", "Trash"}) {
            // Keys FrameKey()\Clipboard and FrameKey()\Trash each get MaxSize 100 as a DWORD
            // before the frame exists, so the history and the trash start with room for 100 clips.
            const QString path =
                TCollectionsTree::FrameKey() + QLatin1Char('\\') + QLatin1String(key);
            registry.createKey(platform::RegRoot::CurrentUser, path);
            registry.setValue(platform::RegRoot::CurrentUser, path, QStringLiteral("MaxSize"),
                              platform::RegValue::fromDWord(100));
        }
        // Runs last so that the registry values above exist when LoadParams reads them.
        create();
    }
    void create() {
        TfrClpDeps deps;
        deps.Main = &main;
        deps.Clips = &services;
        // Data lives under "<temp dir>/data/". recreate reuses the same folder, so clips and
        // collections saved to disk are found again after a restart.
        deps.Folders = TDataFolders{dir.path() + QLatin1String("/data/")};
        deps.Registry = &registry;
        deps.Clipboard = &clipboard;
        deps.Minimize = [this] { ++minimized; };
        frame = std::make_unique<TfrClp>(deps);
        main.Frame = frame.get();
        // Reads the same registry object that recreate's SaveParams wrote to, which is how the
        // parameter tests see their values come back.
        TRegIniStorage storage(registry, TRegIniStorage::skRegistry);
        frame->LoadParams(storage);
        // The frame is sized and shown here so the views lay out rows. visualRect, which the drop
        // and click points are taken from, is empty for a hidden view.
        frame->resize(600, 400);
        frame->show();
        // Both built-in collections load now, so tests can add clips and count them without
        // waiting.
        history()->EnsureLoaded(true);
        trash()->EnsureLoaded(true);
        // Makes the history the shown collection, as every test expects at the start.
        frame->GroupChanged(history());
    }
    // Saves, then clears main.Frame before resetting. Any GroupChanged raised while the old frame
    // is torn down is then dropped rather than sent to a half-destroyed object.
    void recreate() {
        TRegIniStorage storage(registry, TRegIniStorage::skRegistry);
        frame->SaveParams(storage);
        main.Frame = nullptr;
        frame.reset();
        create();
    }
    TClipGroup* history() const { return frame->HistoryGroup(); }
    TClipGroup* trash() const { return frame->TrashGroup(); }
    QTreeView* list() const { return frame->ListView(); }
    QTreeView* tree() const { return frame->TreeView(); }
    // History texts top first.
    QStringList texts(TClipGroup* g) const {
        QStringList out;
        for (int i = 0; i < g->Count(); ++i) {
            // dynamic_cast lets file and picture clips show as "<other>" instead of being read as
            // text.
            auto* clip = dynamic_cast<TTextClip*>(g->Clip(i));
            out << (clip ? QString::fromUtf8(clip->GetText()) : QStringLiteral("<other>"));
        }
        return out;
    }
    // Clips "a", "b", "c" (top first) in the history, the list focused on `select`.
    void threeClips(int select = 0) {
        // Each is inserted at position 0, so the last one added ends on top: the list reads a, b,
        // c.
        for (const char* t : {"c", "b", "a"})
            history()->AddText(0, t);
        focusList(select);
    }
    void focusList(int select) {
        // Focus goes to the list before the selection is set, so key clicks sent afterwards reach
        // the list.
        frame->FocusList();
        frame->SetSelectedIndex(select);
    }
    TClipGroup* userCollection(const QString& name) {
        // The new node goes under the collections root. It is renamed and loaded at once so clips
        // can be added straight away.
        const QModelIndex added = frame->Tree()->AddCollection(frame->Tree()->CollectionsIndex());
        frame->Tree()->RenameCollection(added, name);
        TClipGroup* g = frame->Tree()->GroupAt(added);
        g->EnsureLoaded(true);
        return g;
    }
    QString clipboardText() const {
        // Takes the first format whose type starts with "text/plain", which also matches
        // "text/plain;charset=utf-8". If there is none it returns an empty string, which is what
        // the Esc row expects.
        for (const auto& f : clipboard.content())
            if (f.first.startsWith(QLatin1String("text/plain")))
                return QString::fromUtf8(f.second);
        return {};
    }
};

// Answers the next modal dialog: `answer` runs on it once it is open.
void onNextModal(std::function<void(QWidget*)> answer) {
    // The zero-delay timer fires only when an event loop spins, which for a modal dialog is inside
    // its exec. If no modal widget exists yet, the callback reschedules itself. It must therefore
    // be set up before the call that opens the dialog, because that call blocks.
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            onNextModal(answer);
            return;
        }
        answer(modal);
    });
}
// The dialog is closed with IDYES or IDNO as its result, standing for a press on the matching
// button.
void answerConfirm(bool yes) {
    onNextModal([yes](QWidget* w) { static_cast<QDialog*>(w)->done(yes ? IDYES : IDNO); });
}

// Gives viewport coordinates, which is what the mouse, context-menu and drag events sent to the
// viewport expect.
QPoint rowCentre(QTreeView* view, const QModelIndex& index) {
    return view->visualRect(index).center();
}

// A drag of `data` over `view`'s viewport ending in a drop at `pos`; returns the
// drop's accepted action (IgnoreAction when refused).
Qt::DropAction dragAndDrop(QTreeView* view, const QMimeData& data, QPoint pos,
                           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // All events go to the viewport, because that is where item views handle drag and drop.
    QWidget* target = view->viewport();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, offered, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(target, &enter);
    for (int i = 0; i < 2; ++i) { // the first move is answered with copy alone
        QDragMoveEvent move(pos, offered, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(target, &move);
    }
    // The drop offers both copy and move with the same modifiers as the moves. The view's answer
    // therefore depends only on the target and the keys.
    QDropEvent drop(pos, offered, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(target, &drop);
    // A drop that sets an action but stays unaccepted still counts as refused.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

} // namespace

class TestFrClp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void keysAndMouse_data();
    void keysAndMouse();
    void pasteFromUserCollectionCopiesToHistory();
    void deleteMovesToTrashThenRemoves();
    void deleteTopOfHistoryPutsNextOnClipboard();
    void captureShowsNewClipOnTop();
    void foreignDrops_data();
    void foreignDrops();
    void ownClipDrops_data();
    void ownClipDrops();
    void dropOnTreeNodes();
    void hoverOpensCollection();
    void propertiesDialog();
    void renameInPlaceUpdatesCaption();
    void addCollectionCancelledRemovesIt();
    void changeCase_data();
    void changeCase();
    void clearCollectionAsksFirst();
    void countsTakeSingularOrPlural();
    void paramsRoundTrip_data();
    void paramsRoundTrip();
    void contextMenus();
    void activeCollectionMenuAndHotKey();
    void itemHeights();
    void moreMark();
    void screenshot();

private:
    // Scratch folder holding copies of the language files, so the localizator works on a folder of
    // its own.
    QTemporaryDir m_langDir;
    std::unique_ptr<TLocalizator> m_lang;
    QString m_language;
};

// Copies every file from TESSARO_LANG_DIR, then installs a localizator over the copies as the
// global one that GetString and FormatString use.
void TestFrClp::initTestCase() {
    for (const QString& name : QDir(QStringLiteral(TESSARO_LANG_DIR)).entryList(QDir::Files))
        QFile::copy(QStringLiteral(TESSARO_LANG_DIR "/") + name, m_langDir.filePath(name));
    m_lang = std::make_unique<TLocalizator>(m_langDir.path(), &m_language, QStringLiteral("1.0.0"));
    SetLocalizator(m_lang.get());
}

// Removes the global localizator before m_lang is destroyed, so no global pointer is left to it.
void TestFrClp::cleanupTestCase() {
    SetLocalizator(nullptr);
}

// `calls` is the exact sequence FakeMain records, and `minimized` is how often deps.Minimize ran.
void TestFrClp::keysAndMouse_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("clipboard"); // expected text on the clipboard afterwards
    QTest::addColumn<int>("minimized");
    // Clip "b" (position 1) is selected in the history a, b, c.
    QTest::newRow("Enter pastes") << "Enter" << QStringList{"acEDPaste", "SendPaste"} << "b" << 0;
    QTest::newRow("Ctrl+Enter copies") << "Ctrl+Enter" << QStringList{"acEDCopy"} << "b" << 0;
    QTest::newRow("double-click pastes")
        << "double-click" << QStringList{"acEDPaste", "SendPaste"} << "b" << 0;
    QTest::newRow("Ctrl+double-click copies")
        << "Ctrl+double-click" << QStringList{"acEDCopy"} << "b" << 0;
    // Esc runs no action and copies nothing, so the clipboard stays empty; it only minimizes,
    // once.
    QTest::newRow("Esc minimizes") << "Esc" << QStringList{} << "" << 1;
}

void TestFrClp::keysAndMouse() {
    QFETCH(QString, input);
    QFETCH(QStringList, calls);
    QFETCH(QString, clipboard);
    QFETCH(int, minimized);
    Fixture f;
    f.threeClips(1);
    QTreeView* list = f.list();
    // Centre of row 1, the row that holds "b".
    const QPoint at = rowCentre(list, list->model()->index(1, 0));
    if (input == QLatin1String("Enter"))
        QTest::keyClick(list, Qt::Key_Return);
    else if (input == QLatin1String("Ctrl+Enter"))
        QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    else if (input == QLatin1String("Esc"))
        QTest::keyClick(list, Qt::Key_Escape);
    else {
        const Qt::KeyboardModifiers mods =
            input.startsWith(QLatin1String("Ctrl")) ? Qt::ControlModifier : Qt::NoModifier;
        // The modifier decides the branch: "Ctrl+double-click" copies, and a plain double-click
        // pastes.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, mods, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, mods, at);
    }
    QCOMPARE(f.main.Calls, calls);
    QCOMPARE(f.clipboardText(), clipboard);
    QCOMPARE(f.minimized, minimized);
    if (!calls.isEmpty()) { // the pasted clip became the newest history clip
        QCOMPARE(f.texts(f.history()), (QStringList{"b", "a", "c"}));
        // ... and the selection went with it.
        QCOMPARE(f.frame->SelectedIndex(), 0);
    }
}

// Pasting from a user collection leaves that collection as it was and puts a copy on top of the
// history and on the clipboard.
void TestFrClp::pasteFromUserCollectionCopiesToHistory() {
    Fixture f;
    f.history()->AddText(0, "old");
    TClipGroup* work = f.userCollection(QStringLiteral("Work"));
    work->AddText(0, "snippet");
    // The list must show Work before it is focused, otherwise Enter would paste from the history.
    f.frame->ShowCollection(work);
    f.focusList(0);
    QTest::keyClick(f.list(), Qt::Key_Return);
    QCOMPARE(f.texts(work), QStringList{"snippet"});
    QCOMPARE(f.texts(f.history()), (QStringList{"snippet", "old"}));
    QCOMPARE(f.clipboardText(), QStringLiteral("snippet"));
}

// A first delete moves the clip to the trash, a delete inside the trash removes its files, and
// answering No keeps the clip.
void TestFrClp::deleteMovesToTrashThenRemoves() {
    Fixture f;
    TClipGroup* work = f.userCollection(QStringLiteral("Work"));
    work->AddText(0, "two");
    work->AddText(0, "one");
    f.frame->ShowCollection(work);
    f.focusList(0);
    // The path is read before the delete, because the clip object is gone afterwards.
    const QString file = work->Clip(0)->ClipPath();
    // The answer is queued before the key press, since the confirmation is modal and the press
    // blocks until it closes.
    answerConfirm(true);
    QTest::keyClick(f.list(), Qt::Key_Delete);
    QCOMPARE(f.texts(work), QStringList{"two"});
    QCOMPARE(f.texts(f.trash()), QStringList{"one"});
    QCOMPARE(f.frame->SelectedIndex(), 0); // the next clip took its place
    // The trash keeps the clip under a path of its own, checked next, so the file under the
    // collection's path must be gone.
    QVERIFY(!QFile::exists(file));

    // Deleted again in the trash, its files go.
    f.frame->ShowCollection(f.trash());
    f.focusList(0);
    const QString trashed = f.trash()->Clip(0)->ClipPath();
    QVERIFY(QFile::exists(trashed));
    answerConfirm(true);
    QTest::keyClick(f.list(), Qt::Key_Delete);
    QCOMPARE(f.trash()->Count(), 0);
    QVERIFY(!QFile::exists(trashed));

    // Answered with No, nothing changes.
    f.frame->ShowCollection(work);
    f.focusList(0);
    answerConfirm(false);
    QTest::keyClick(f.list(), Qt::Key_Delete);
    QCOMPARE(f.texts(work), QStringList{"two"});
}

// Deleting the top of the history also puts the new top on the clipboard.
void TestFrClp::deleteTopOfHistoryPutsNextOnClipboard() {
    Fixture f;
    f.threeClips(0);
    answerConfirm(true);
    QTest::keyClick(f.list(), Qt::Key_Delete);
    QCOMPARE(f.texts(f.history()), (QStringList{"b", "c"}));
    QCOMPARE(f.clipboardText(), QStringLiteral("b"));
    QCOMPARE(f.frame->SelectedIndex(), 0);
    QCOMPARE(f.main.ClipPosition, FormatString(32, 1, 2));

    // The last clip deleted: the selection goes to the one before it.
    f.focusList(1);
    answerConfirm(true);
    QTest::keyClick(f.list(), Qt::Key_Delete);
    QCOMPARE(f.texts(f.history()), QStringList{"b"});
    QCOMPARE(f.frame->SelectedIndex(), 0);
}

// setForeignContent goes through the capture hook, which adds the new clip to the top of the
// history.
void TestFrClp::captureShowsNewClipOnTop() {
    Fixture f;
    f.threeClips(1);
    f.clipboard.setForeignContent({{QStringLiteral("text/plain;charset=utf-8"), "fresh"}});
    QCOMPARE(f.texts(f.history()), (QStringList{"fresh", "a", "b", "c"}));
    QCOMPARE(f.list()->model()->rowCount(), 4);
    // With "fresh" inserted above, row 1 now holds "a", not the "b" that was selected before.
    QCOMPARE(f.frame->SelectedIndex(), 1); // the same position stays selected

    // Without the frame nothing is captured.
    f.frame->CaptureHook()->setHistory(nullptr);
    f.clipboard.setForeignContent({{QStringLiteral("text/plain;charset=utf-8"), "lost"}});
    // Count stays at 4 because the hook has no history to add to.
    QCOMPARE(f.history()->Count(), 4);
}

// `clipKind` is the Kind expected for the one new clip. When text and a picture come together,
// text wins; a web address becomes a text clip holding the address.
void TestFrClp::foreignDrops_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("clipKind");
    QTest::newRow("text") << "text" << int(ctText);
    QTest::newRow("picture") << "picture" << int(ctBitmap);
    QTest::newRow("png bytes") << "png" << int(ctBitmap);
    QTest::newRow("files with their paths as text") << "files" << int(ctFiles);
    QTest::newRow("text before a picture") << "text and picture" << int(ctText);
    QTest::newRow("web address") << "url" << int(ctText);
}

void TestFrClp::foreignDrops() {
    QFETCH(QString, kind);
    QFETCH(int, clipKind);
    Fixture f;
    f.threeClips(0);
    QMimeData data;
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = f.dir.filePath(QStringLiteral("dropped.txt"));
    // Creates an empty file, so the "files" row drops a path that exists. The temporary QFile
    // closes it again at once.
    QFile(file).open(QIODevice::WriteOnly);
    if (kind == QLatin1String("text"))
        data.setText(QStringLiteral("dropped text"));
    else if (kind == QLatin1String("picture"))
        data.setImageData(image);
    else if (kind == QLatin1String("text and picture")) {
        data.setImageData(image);
        data.setText(QStringLiteral("dropped text"));
    }
    else if (kind == QLatin1String("png")) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        data.setData(QStringLiteral("image/png"), png);
    } else if (kind == QLatin1String("files")) {
        data.setUrls({QUrl::fromLocalFile(file)});
        data.setText(file);
    } else
        data.setUrls({QUrl(QStringLiteral("https://example.org/page"))});

    // Dropped on the lower half of clip "b": inserted after it.
    QTreeView* list = f.list();
    const QRect row = list->visualRect(list->model()->index(1, 0));
    // One pixel above the row's bottom edge is the lower half of row 1 ("b"), so the new clip
    // lands at index 2.
    const QPoint below(row.center().x(), row.bottom() - 1);
    // Foreign data is always copied, even though the drag also offers a move.
    QCOMPARE(dragAndDrop(list, data, below), Qt::CopyAction);
    QCOMPARE(f.history()->Count(), 4);
    QCOMPARE(int(f.history()->Clip(2)->Kind), clipKind);
    if (kind == QLatin1String("url"))
        QCOMPARE(f.texts(f.history()).at(2), QStringLiteral("https://example.org/page"));
    if (kind == QLatin1String("files"))
        QCOMPARE(static_cast<TFilesClip*>(f.history()->Clip(2))->Files, QStringList{file});

    // Data nobody reads is refused and stores nothing.
    QMimeData unknown;
    unknown.setData(QStringLiteral("application/x-nothing"), "x");
    QCOMPARE(dragAndDrop(list, unknown, below), Qt::IgnoreAction);
    QCOMPARE(f.history()->Count(), 4);
}

// `mods` is stored as an int and cast back to Qt::KeyboardModifiers in the test.
void TestFrClp::ownClipDrops_data() {
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("lowerHalf");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("effect");
    // "a" (position 0) dragged onto "c" (position 2) of its own list.
    QTest::newRow("move after c") << 0 << true << QStringList{"b", "c", "a"} << int(Qt::MoveAction);
    QTest::newRow("move before c")
        << 0 << false << QStringList{"b", "a", "c"} << int(Qt::MoveAction);
    QTest::newRow("Ctrl copies within") << int(Qt::ControlModifier) << true
                                        << QStringList{"a", "b", "c", "a"} << int(Qt::CopyAction);
    QTest::newRow("Ctrl+Shift refuses") << int(Qt::ControlModifier | Qt::ShiftModifier) << true
                                        << QStringList{"a", "b", "c"} << int(Qt::IgnoreAction);
}

// SetOwnDrag marks history row 0 as the dragged clip, so the drop is handled as the frame's own
// clip and not as foreign text. EndOwnDrag clears that mark once the drop is over.
void TestFrClp::ownClipDrops() {
    QFETCH(int, mods);
    QFETCH(bool, lowerHalf);
    QFETCH(QStringList, after);
    QFETCH(int, effect);
    Fixture f;
    f.threeClips(0);
    QTreeView* list = f.list();
    const QRect row = list->visualRect(list->model()->index(2, 0));
    // The two halves of row 2 ("c"): without keys, "a" moves after c (b, c, a) or before it (b, a,
    // c). With Ctrl a copy is appended after c.
    const QPoint at(row.center().x(), lowerHalf ? row.bottom() - 1 : row.top() + 1);
    TClpDragDrop* dd = f.frame->DragDrop();
    dd->SetOwnDrag(f.history(), 0);
    std::unique_ptr<QMimeData> data(TClpDragDrop::CreateMimeData(*f.history()->Clip(0)));
    QCOMPARE(int(dragAndDrop(list, *data, at, Qt::KeyboardModifiers(mods))), effect);
    // The drop still counts as landing inside the frame when it is refused, as in the Ctrl+Shift
    // row.
    QCOMPARE(dd->LandedInside(), true);
    dd->EndOwnDrag();
    QCOMPARE(f.texts(f.history()), after);
}

void TestFrClp::dropOnTreeNodes() {
    Fixture f;
    f.threeClips(1);
    TClipGroup* work = f.userCollection(QStringLiteral("Work"));
    work->AddText(0, "kept");
    // Rows under a collapsed node have no area, so the tree is expanded before any point on the
    // Work node is taken.
    f.tree()->expandAll();
    QTreeView* tree = f.tree();
    const QPoint workAt = rowCentre(tree, f.frame->Tree()->IndexOf(work));

    // The frame's own clip from the shown list onto another collection: Ctrl
    // copies it to the top there, without keys it moves.
    f.frame->DragDrop()->SetOwnDrag(f.history(), 1);
    std::unique_ptr<QMimeData> b(TClpDragDrop::CreateMimeData(*f.history()->Clip(1)));
    // The copy goes to the top of Work, and the history keeps a, b, c.
    QCOMPARE(dragAndDrop(tree, *b, workAt, Qt::ControlModifier), Qt::CopyAction);
    QCOMPARE(f.texts(work), (QStringList{"b", "kept"}));
    QCOMPARE(f.texts(f.history()), (QStringList{"a", "b", "c"}));
    // The same data without keys moves the clip. Work gets a second "b" on top and row 1 leaves
    // the history.
    QCOMPARE(dragAndDrop(tree, *b, workAt), Qt::MoveAction);
    QCOMPARE(f.texts(work), (QStringList{"b", "b", "kept"}));
    QCOMPARE(f.texts(f.history()), (QStringList{"a", "c"}));
    f.frame->DragDrop()->EndOwnDrag();

    // While another collection is shown, the history's clip is copied.
    f.frame->ShowCollection(work);
    // The mime data still carries "b", but the marked source is now history row 0 ("a"). The trash
    // receives "a", so the clip taken comes from the marked source and not from the data.
    f.frame->DragDrop()->SetOwnDrag(f.history(), 0);
    const QPoint historyAt = rowCentre(tree, f.frame->Tree()->HistoryIndex());
    QCOMPARE(dragAndDrop(tree, *b, rowCentre(tree, f.frame->Tree()->TrashIndex())), Qt::CopyAction);
    QCOMPARE(f.texts(f.history()), (QStringList{"a", "c"}));
    QCOMPARE(f.texts(f.trash()), QStringList{"a"});
    Q_UNUSED(historyAt)
    f.frame->DragDrop()->EndOwnDrag();

    // Files from a file manager onto the trash node: a file list at its top.
    const QString file = f.dir.filePath(QStringLiteral("report.txt"));
    // Creates the file so that its URL points at a real path.
    QFile(file).open(QIODevice::WriteOnly);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(file)});
    const QPoint trashAt = rowCentre(tree, f.frame->Tree()->TrashIndex());
    QCOMPARE(dragAndDrop(tree, files, trashAt), Qt::CopyAction);
    QCOMPARE(int(f.trash()->Clip(0)->Kind), int(ctFiles));

    // The root node takes nothing.
    const QPoint rootAt = rowCentre(tree, f.frame->Tree()->RootIndex());
    QCOMPARE(dragAndDrop(tree, files, rootAt), Qt::IgnoreAction);
}

void TestFrClp::hoverOpensCollection() {
    Fixture f;
    TClipGroup* work = f.userCollection(QStringLiteral("Work"));
    const QModelIndex workNode = f.frame->Tree()->IndexOf(work);
    // A sub-collection gives Work a child, so expanding and collapsing it have a visible effect.
    const QModelIndex sub = f.frame->Tree()->AddCollection(workNode);
    QVERIFY(sub.isValid());
    QTreeView* tree = f.tree();
    tree->expand(f.frame->Tree()->CollectionsIndex());
    tree->collapse(workNode);
    QMimeData text;
    text.setText(QStringLiteral("t"));
    const QPoint at = rowCentre(tree, workNode);
    // Only copy is offered; what is checked is the hover, not the drop.
    QDragEnterEvent enter(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    for (int i = 0; i < 2; ++i) {
        QDragMoveEvent move(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
    }
    QVERIFY(f.frame->DragDrop()->HoverActive());
    // Right after the moves the hover is only armed; the switch to Work comes later, from the
    // event loop.
    QVERIFY(f.frame->ShownGroup() != work);
    // QTRY polls and spins the event loop for up to 3000 ms, which lets the hover timer fire.
    QTRY_COMPARE_WITH_TIMEOUT(f.frame->ShownGroup(), work, 3000);
    QVERIFY(tree->isExpanded(workNode));

    // Resting on the shown collection again toggles it.
    f.frame->DragDrop()->HoverElapsed();
    QVERIFY(!tree->isExpanded(workNode));
    // A leave event must end the hover, or a later drag would still be acting on Work.
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree->viewport(), &leave);
    QVERIFY(!f.frame->DragDrop()->HoverActive());
}

void TestFrClp::propertiesDialog() {
    Fixture f;
    TClipGroup* work = f.userCollection(QStringLiteral("Work"));
    {
        // Each dialog is scoped so it is destroyed before the modal run below. A user collection
        // has no size page and an editable name; the history has the size page and a locked name.
        TfrCollProps dialog(*work);
        QVERIFY(!dialog.btApply->isEnabled()); // filling is no edit
        QCOMPARE(dialog.pcMain->indexOf(dialog.tsSize), -1);
        QVERIFY(dialog.edName->isEnabled());
    }
    {
        TfrCollProps history(*f.history());
        QVERIFY(history.pcMain->indexOf(history.tsSize) >= 0);
        QVERIFY(!history.edName->isEnabled());
    }
    f.tree()->setCurrentIndex(f.frame->Tree()->IndexOf(work));
    onNextModal([](QWidget* w) {
        auto* dialog = static_cast<TfrCollProps*>(w);
        dialog->edName->setText(QStringLiteral("Projects"));
        // setText does not emit textEdited, which fires only for user edits, so the signal is
        // emitted by hand for the dialog to take the name as edited.
        Q_EMIT dialog->edName->textEdited(dialog->edName->text());
        dialog->mmComments->setPlainText(QStringLiteral("current"));
        // Ctrl+Alt+P typed into the shortcut editor; the test only checks that some shortcut was
        // stored.
        QTest::keyClick(dialog->hkShortcut, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        dialog->btOk->click();
    });
    // True means OK was pressed and the changes were applied to the collection, its tree node and
    // the caption.
    QVERIFY(f.frame->ShowCollectionProperties(work));
    QCOMPARE(work->Name, QStringLiteral("Projects"));
    QCOMPARE(work->Comments, QStringLiteral("current"));
    QVERIFY(work->ShortCut != 0);
    QCOMPARE(f.frame->Tree()->IndexOf(work).data().toString(), QStringLiteral("Projects"));
    QVERIFY(f.main.Calls.contains(QStringLiteral("GroupPropsChanged")));
    // The caption is "%s - %s" filled with GetString(8) and the collection's name followed by its
    // comment in brackets.
    QCOMPARE(f.frame->windowTitle(),
             FormatText(QStringLiteral("%s - %s"),
                        {GetString(8), QStringLiteral("Projects (current)")}));

    // Saved with the tree: it comes back after a restart.
    f.recreate();
    const QModelIndex again = f.frame->Tree()->FindPath(QStringLiteral("Projects"));
    QVERIFY(again.isValid());
    QCOMPARE(f.frame->Tree()->GroupAt(again)->Comments, QStringLiteral("current"));

    // Cancel changes nothing.
    onNextModal([](QWidget* w) {
        auto* dialog = static_cast<TfrCollProps*>(w);
        dialog->udMaxSize->setValue(7);
        dialog->btCancel->click();
    });
    // Cancel is pressed after setting the size to 7, so the call returns false and MaxClips must
    // be unchanged.
    const quint16 max = f.history()->MaxClips;
    QVERIFY(!f.frame->ShowCollectionProperties(f.history()));
    QCOMPARE(f.history()->MaxClips, max);
}

// Editing a node's name in the tree renames the collection the list shows:
// the frame's header must follow, as it does after the properties dialog.
void TestFrClp::renameInPlaceUpdatesCaption() {
    Fixture f;
    TClipGroup* work = f.userCollection(QStringLiteral("Work"));
    f.tree()->setCurrentIndex(f.frame->Tree()->IndexOf(work));
    // The list follows the tree's current index, possibly through queued events, hence the polling
    // compare.
    QTRY_COMPARE(f.frame->ShownGroup(), work);
    QVERIFY(f.frame->windowTitle().contains(QStringLiteral("Work")));
    // setData with EditRole is what the tree's in-place editor commits when editing ends.
    QVERIFY(f.frame->Tree()->setData(f.frame->Tree()->IndexOf(work), QStringLiteral("Snippets"),
                                     Qt::EditRole));
    QVERIFY2(f.frame->windowTitle().contains(QStringLiteral("Snippets")),
             qPrintable(f.frame->windowTitle()));
}

// AddCollection creates the node and then opens its properties. Cancel removes the node again (0
// rows), while OK keeps it (1 row) and leaves it selected as a user collection.
void TestFrClp::addCollectionCancelledRemovesIt() {
    Fixture f;
    f.tree()->setCurrentIndex(f.frame->Tree()->CollectionsIndex());
    QVERIFY(f.frame->CanAddCollection());
    onNextModal([](QWidget* w) { static_cast<TfrCollProps*>(w)->btCancel->click(); });
    f.frame->AddCollection();
    QCOMPARE(f.frame->Tree()->rowCount(f.frame->Tree()->CollectionsIndex()), 0);

    onNextModal([](QWidget* w) { static_cast<TfrCollProps*>(w)->btOk->click(); });
    f.frame->AddCollection();
    QCOMPARE(f.frame->Tree()->rowCount(f.frame->Tree()->CollectionsIndex()), 1);
    QCOMPARE(f.frame->SelectedTreeGroup()->GroupType, gtUser);
    // The history takes no collections below it.
    f.tree()->setCurrentIndex(f.frame->Tree()->HistoryIndex());
    QVERIFY(!f.frame->CanAddCollection());
}

// `choice` is used as the row in the dialog's five-entry list. The RTF row checks that the
// conversion also works on RTF clips.
void TestFrClp::changeCase_data() {
    QTest::addColumn<bool>("rich");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text upper") << false << int(ccUpper) << "HELLO WORLD";
    QTest::newRow("text title") << false << int(ccTitle) << "Hello World";
    QTest::newRow("rich text lower") << true << int(ccLower) << "hello world";
}

void TestFrClp::changeCase() {
    QFETCH(bool, rich);
    QFETCH(int, choice);
    QFETCH(QString, expected);
    Fixture f;
    if (rich)
        f.history()->AddRTF(0, "{\\rtf1\\ansi hello World}");
    else
        f.history()->AddText(0, "hello World");
    f.focusList(0);
    QVERIFY(f.frame->CanChangeClipCase());
    onNextModal([choice](QWidget* w) {
        auto* dialog = static_cast<TfrExInputQuery*>(w);
        // Guards the row numbers used as choices: the list must hold exactly five entries.
        QCOMPARE(dialog->lbInput->count(), 5);
        dialog->lbInput->setCurrentRow(choice);
        dialog->btOk->click();
    });
    f.frame->ChangeClipCase();
    auto* clip = static_cast<TTextClip*>(f.history()->Clip(0));
    // Compared after trimming, so only leading or trailing white space from the conversion may
    // differ.
    QCOMPARE(QString::fromUtf8(clip->GetText()).trimmed(), expected);
}

// Answering No leaves all three clips; Yes empties both the collection and the list. The status
// then shows GetString(34).
void TestFrClp::clearCollectionAsksFirst() {
    Fixture f;
    f.threeClips(0);
    f.tree()->setCurrentIndex(f.frame->Tree()->HistoryIndex());
    answerConfirm(false);
    f.frame->ClearCollection();
    QCOMPARE(f.history()->Count(), 3);
    answerConfirm(true);
    f.frame->ClearCollection();
    QCOMPARE(f.history()->Count(), 0);
    QCOMPARE(f.list()->model()->rowCount(), 0);
    QCOMPARE(f.main.ClipPosition, GetString(34));
}

// The status shows the count in the singular for one clip and in the plural for two. The size
// suffix in the properties dialog follows the same rule.
void TestFrClp::countsTakeSingularOrPlural() {
    Fixture f;
    // The cap of 100 keeps the history from trimming while clips are added.
    f.history()->MaxClips = 100;
    const QStringList expected{QStringLiteral("1 clip"), QStringLiteral("2 clips")};
    for (const QString& status : expected) {
        f.history()->AddText(0, "a clip");
        f.frame->ShowCollection(f.history());
        // The selection is cleared so that the status shows the count and not a position.
        f.list()->selectionModel()->clearSelection();
        f.frame->UpdateClipStatus();
        QCOMPARE(f.main.ClipPosition, status);
    }
    // The size unit of the properties dialog follows its number.
    QStringList units;
    onNextModal([&units](QWidget* w) {
        auto* dialog = static_cast<TfrCollProps*>(w);
        // 21 is read as "clips", so only the value 1 takes the singular.
        for (int value : {1, 2, 21}) {
            dialog->udMaxSize->setValue(value);
            units << dialog->udMaxSize->suffix();
        }
        dialog->btCancel->click();
    });
    QVERIFY(!f.frame->ShowCollectionProperties(f.history()));
    QCOMPARE(units, (QStringList{" clip", " clips", " clips"}));
}

// Mode 0 puts the tree beside the list and mode 1 above it; the third row checks that the hidden
// state is kept.
void TestFrClp::paramsRoundTrip_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shown");
    QTest::newRow("beside, shown") << 0 << true;
    QTest::newRow("above, shown") << 1 << true;
    QTest::newRow("beside, hidden") << 0 << false;
}

void TestFrClp::paramsRoundTrip() {
    QFETCH(int, mode);
    QFETCH(bool, shown);
    Fixture f;
    f.frame->SetSplitMode(quint8(mode));
    f.frame->ShowTreePanel(shown);
    f.frame->Params().PanelPercent = 40;
    f.frame->ApplySplitMode(quint8(mode)); // lays the panel out at 40 per cent
    auto* split = f.frame->findChild<QSplitter*>();
    QVERIFY(split);
    // The user drags the splitter to a width that is no whole per cent; each
    // start must give back exactly that width, not lose a per cent each time.
    const int total = mode == 1 ? split->height() : split->width();
    // The size is 39.57 per cent in integer arithmetic. With a total of 600: 600 * 3957 / 10000 =
    // 237, which is no whole per cent of 600.
    const int first = total * 3957 / 10000;
    if (shown)
        split->setSizes({first, total - first - split->handleWidth()});
    // Five restarts, so a rounding loss of one unit per save and load would pile up and show.
    for (int restart = 0; restart < 5; ++restart) {
        f.recreate();
        QCOMPARE(int(f.frame->SplitMode()), mode);
        QCOMPARE(f.frame->TreeShown(), shown);
        if (!shown)
            continue;
        split = f.frame->findChild<QSplitter*>();
        QCOMPARE(split->sizes().value(0), first);
        // The exact width comes back while PanelPercent stays at 40, so the pixel size is kept
        // apart from the percent.
        QCOMPARE(int(f.frame->Params().PanelPercent), 40);
    }
    // The raw Params value: four bytes. Byte 2 is 255 when the tree is shown and 0 when hidden,
    // and byte 3 is the split mode.
    const auto raw = f.registry.value(platform::RegRoot::CurrentUser, TCollectionsTree::FrameKey(),
                                      QStringLiteral("Params"));
    QVERIFY(raw);
    QCOMPARE(raw->bytes.size(), 4);
    // Cast to quint8 because QByteArray holds char, which may be signed, so 255 could read as -1.
    QCOMPARE(quint8(raw->bytes[2]), quint8(shown ? 255 : 0));
    QCOMPARE(int(raw->bytes[3]), mode);
}

// Each clip is inserted at the top, so rows 0, 1 and 2 are text, RTF and files. A right click must
// select the row and ask for the menu of that clip's kind.
void TestFrClp::contextMenus() {
    Fixture f;
    f.history()->AddFiles(0, {f.dir.path()});
    f.history()->AddRTF(0, "{\\rtf1 x}");
    f.history()->AddText(0, "t");
    QTreeView* list = f.list();
    const QStringList expected{"Text clips context menu", "RTF clips context menu",
                               "Files clips context menu"};
    for (int i = 0; i < 3; ++i) {
        const QPoint at = rowCentre(list, list->model()->index(i, 0));
        // The event carries the viewport position and the matching global position, as a real
        // right click would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QCOMPARE(f.main.LastMenu, expected[i]);
        QCOMPARE(f.frame->SelectedIndex(), i);
    }
    // A right click at (5, 5) on the tree asks for the groups menu.
    QContextMenuEvent onTree(QContextMenuEvent::Mouse, QPoint(5, 5),
                             f.tree()->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f.tree()->viewport(), &onTree);
    QCOMPARE(f.main.LastMenu, QStringLiteral("Groups context menu"));
}

// The collections menu has three top entries. The second becomes a submenu once the collections
// root has a child, and its entries lead to the collection.
void TestFrClp::activeCollectionMenuAndHotKey() {
    Fixture f;
    TClipGroup* work = f.userCollection(QStringLiteral("Work"));
    QMenu menu;
    f.frame->FillCollectionsMenu(&menu);
    const QList<QAction*> top = menu.actions();
    QCOMPARE(top.size(), 3);
    QVERIFY(top[1]->menu()); // the collections root has a child: a submenu
    const QList<QAction*> sub = top[1]->menu()->actions();
    QCOMPARE(sub.size(), 3); // itself, a separator, "Work"
    QVERIFY(sub[1]->isSeparator());
    // Triggering the "Work" entry shows that collection.
    sub[2]->trigger();
    QCOMPARE(f.frame->ShownGroup(), work);

    // The history is shown first, so the hot key has to switch the list to Work.
    QVERIFY(work->SetShortCut(0x4000 | 'W'));
    f.frame->SelectClipboardHistory();
    QVERIFY(f.frame->ActivateCollectionByHotKey(work->HotKeyId));
    QCOMPARE(f.frame->ShownGroup(), work);
    QCOMPARE(f.minimized, 0);
    // Pressed again while shown in the active frame: the program steps aside.
    QVERIFY(f.frame->ActivateCollectionByHotKey(work->HotKeyId));
    QCOMPARE(f.minimized, 1);
    QVERIFY(!f.frame->ActivateCollectionByHotKey(work->HotKeyId + 1000));
}

// Clips are inserted at the top, so rows 0 to 4 are files, tall picture, picture, five lines and
// one line.
void TestFrClp::itemHeights() {
    Fixture f;
    TClipGroup* h = f.history();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QImage tall(20, 300, QImage::Format_RGB32);
    tall.fill(Qt::green);
    h->AddText(0, "one line");
    h->AddText(0, "1\r\n2\r\n3\r\n4\r\n5");
    h->AddBitmap(0, picture);
    h->AddBitmap(0, tall);
    h->AddFiles(0, {f.dir.path()});
    QFont font = f.list()->font();
    const QFontMetrics fm(font);
    for (int i = 0; i < h->Count(); ++i) {
        const int height = TClipListDelegate::ItemHeight(*h->Clip(i), font);
        // Every height is a whole multiple of kHeightUnit and at least 10, whatever the clip kind.
        QCOMPARE(height % TClipListDelegate::kHeightUnit, 0);
        QVERIFY2(height >= 10, qPrintable(QString::number(i)));
    }
    // Top first: files, tall picture, picture, five lines, one line.
    QCOMPARE(TClipListDelegate::ItemHeight(*h->Clip(2), font), 40);  // 30 + 10
    // The 300-pixel picture gets the same extra 10 as the 30-pixel one, on top of the 100 cap,
    // giving 110.
    QCOMPARE(TClipListDelegate::ItemHeight(*h->Clip(1), font), 110); // thumbnails stop at 100
    // The thumbnail of five lines shows three: taller than one line.
    QVERIFY(TClipListDelegate::ItemHeight(*h->Clip(3), font) >
            TClipListDelegate::ItemHeight(*h->Clip(4), font));
    // A file list shows its folder and files below each other.
    QVERIFY(TClipListDelegate::ItemHeight(*h->Clip(0), font) >= 2 * fm.height());
    // The view uses the same heights.
    QTreeView* list = f.list();
    // The view's rows must match the delegate's figures, or the list would draw rows at sizes the
    // delegate did not plan.
    QCOMPARE(list->visualRect(list->model()->index(2, 0)).height(), 40);
    QCOMPARE(list->visualRect(list->model()->index(1, 0)).height(), 110);
}

// The five-line clip, inserted last and so on top, is not Complete because its thumbnail shows
// only part of it. The two-line clip fits and is Complete.
void TestFrClp::moreMark() {
    Fixture f;
    f.history()->AddText(0, "1\r\n2");
    f.history()->AddText(0, "1\r\n2\r\n3\r\n4\r\n5");
    QVERIFY(!f.history()->Clip(0)->Complete);
    QVERIFY(f.history()->Clip(1)->Complete);
}

void TestFrClp::screenshot() {
    Fixture f;
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    // A blue ground with a yellow square: two colours the pixel scan below can find in the
    // thumbnail.
    QPainter p(&picture);
    p.fillRect(20, 20, 40, 40, Qt::yellow);
    p.end();
    f.history()->AddFiles(0, {f.dir.path(), QStringLiteral(TESSARO_LANG_DIR)});
    f.history()->AddBitmap(0, picture);
    f.history()->AddText(0, "Dear team,\r\nthe build is green again.\r\nThanks\r\nmore below");
    f.history()->AddText(0, "A short clip");
    f.userCollection(QStringLiteral("Snippets"));
    f.tree()->expandAll();
    // Row 1 is the four-line text clip; selecting it gives the scan a highlighted row to find.
    f.focusList(1);
    f.frame->resize(640, 420);
    // Lets layout and painting settle before the grab.
    QCoreApplication::processEvents();
    const QImage shot = f.frame->grab().toImage();
    shot.save(QStringLiteral(TESSARO_BIN_DIR "/../frclp.png")); // for a person to look at
    // What the user sees: the picture's thumbnail (its blue ground and yellow
    // square) inside the list, and the selected row in the highlight colour.
    const QRect listArea(f.list()->viewport()->mapTo(f.frame.get(), QPoint(0, 0)),
                         f.list()->viewport()->size());
    const QColor highlight = f.list()->palette().color(QPalette::Highlight);
    bool yellow = false, blue = false, selected = false;
    for (int y = listArea.top(); y <= listArea.bottom(); ++y)
        for (int x = listArea.left(); x <= listArea.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The bounds are loose, so colours that the thumbnail's scaling shifts a little still
            // match. The highlight must match exactly.
            yellow |= c.red() > 200 && c.green() > 200 && c.blue() < 80;
            blue |= qAbs(c.red() - 70) < 30 && qAbs(c.green() - 130) < 30 && c.blue() > 150;
            selected |= c == highlight;
        }
    QVERIFY(yellow);
    QVERIFY(blue);
    QVERIFY(selected);
}

// QTEST_MAIN builds a full QApplication, which the widgets, dialogs and events in these tests
// need.
QTEST_MAIN(TestFrClp)
#include "tst_frclp.moc"
