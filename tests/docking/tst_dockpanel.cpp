// The dock panel with three dummy frames under the offscreen platform: docking
// beside each other, the header buttons, the maximized state, closing, drag
// docking and the layout stream taken from and given back to real widgets.

#include "docking/docklayout.h"
#include "docking/ui/hpagecontrol.h"
#include "docking/ui/hpanel.h"

#include <QApplication>
#include <QMimeData>
#include <QTabBar>
#include <QUrl>

#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace tessaro;

namespace {

// DummyFrame records what the dock tree asks of it. SplitCalls gets each mode passed to
// ApplySplitMode. BeforeDock and AfterDock both bump the same DockCalls counter, so one finished
// dock adds 2: the splitting test expects 2 after one DockTo, and dragDock expects 4 after one
// further drag.
class DummyFrame : public THForm {
public:
    // The QTextEdit fills the frame through a zero-margin layout. The active-header tests focus it
    // to make this frame's header the active one.
    DummyFrame(const QString& name, QWidget* parent) : THForm(parent) {
        setObjectName(name);
        setWindowTitle(name);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        Edit = new QTextEdit(this);
        box->addWidget(Edit);
    }
    // The splitMode test expects SetSplitMode to reach this only when the mode changes: setting 0
    // on a new frame calls nothing, and setting 1 twice calls it once.
    void ApplySplitMode(quint8 mode) override { SplitCalls << mode; }
    void BeforeDock() override { ++DockCalls; }
    void AfterDock() override { ++DockCalls; }
    QTextEdit* Edit;
    QList<int> SplitCalls;
    int DockCalls = 0;
};

// Window is a 600x400 top widget with the panel filling it through a zero-margin layout. The three
// frames are children of the top widget but undocked until a test docks them. events collects one
// string per maximize or restore callback, in the order the panel fires them.
struct Window {
    QWidget top;
    THPanel* panel;
    DummyFrame* a;
    DummyFrame* b;
    DummyFrame* c;
    QStringList events;

    Window() {
        top.resize(600, 400);
        auto* box = new QVBoxLayout(&top);
        box->setContentsMargins(0, 0, 0, 0);
        panel = new THPanel(&top);
        box->addWidget(panel);
        a = new DummyFrame("frA", &top);
        b = new DummyFrame("frB", &top);
        c = new DummyFrame("frC", &top);
        // note makes the handler for one callback, and each call appends what plus the client's
        // object name. For example, maximizing frA adds "max:frA".
        auto note = [this](const char* what) {
            return [this, what](THPanel*, QWidget* w) { events << what + (":" + w->objectName()); };
        };
        panel->OnHMaximizeClient = note("max");
        panel->OnHRestoreClient = note("restore");
        panel->OnHSwitchToMaxState = [this](THPanel*) { events << "toMax"; };
        panel->OnHSwitchFromMaxState = [this](THPanel*) { events << "fromMax"; };
        // The top widget is shown here so that isVisible, mouse clicks and screenshots in the
        // tests act on real geometry.
        top.show();
    }
    THDockTree* tree() const { return panel->DockTree(); }
    // A beside B, C below B.
    void split() {
        QVERIFY(a->DockTo(panel));
        QVERIFY(b->DockTo(panel, a, TDockAlign::Right));
        QVERIFY(c->DockTo(panel, b, TDockAlign::Bottom));
    }
    // header returns the child that sits at (5,2) in the frame's parent, near its top-left corner.
    // The tests send header clicks, double clicks and drags to that widget.
    QWidget* header(QWidget* frame) const { return frame->parentWidget()->childAt(5, 2); }
    // ButtonRect gives the rectangle of one header button of the frame. Its centre is used as a
    // click position in the widget that header returns.
    QPoint buttonCenter(QWidget* frame, int button) const {
        return tree()->ButtonRect(frame, button).center();
    }
    // ZoneRect is in panel coordinates: a maximized frame's zone equals panel->rect(), and a zone
    // at the right edge ends at x 599.
    QRect rect(QWidget* w) const { return tree()->ZoneRect(w); }
};

} // namespace

class TestDockPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dockTarget_data();
    void dockTarget();
    void splitMode();
    void splitting();
    void replaceInZone();
    void hiddenFrames();
    void centreDropMakesPages();
    void pageControlNamesAndLock();
    void tabMenuAndFilesOverTabs();
    void maximizeAndRestore();
    void headerButtons();
    void singleFrameCannotMaximize();
    void closeMaximized();
    void loneFrameLeaves();
    void saveAndLoad();
    void loadFailures();
    void dragDock();
    void captionMenuAndActiveHeader();
    void headerStyles();
};

// The rows cover DockTargetAt over the rectangle 0,0 100x80. The top and bottom bands span the
// full width of 100 and are 20 high. The left and right bands span the full height of 80 and are
// 25 wide. The point (25,20) already lies in the client area, while x 75 and y 60 fall in the
// right and bottom bands.
void TestDockPanel::dockTarget_data() {
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("align");
    // R = 0,0 100x80; inner I = 25,20 .. 75,60 (right and bottom outside).
    const int top = int(TDockAlign::Top), bottom = int(TDockAlign::Bottom),
              left = int(TDockAlign::Left), right = int(TDockAlign::Right),
              client = int(TDockAlign::Client), none = int(TDockAlign::None);
    QTest::newRow("inner top-left edge") << QPoint(25, 20) << QRect(25, 20, 50, 40) << client;
    QTest::newRow("inner right edge") << QPoint(75, 40) << QRect(75, 0, 25, 80) << right;
    QTest::newRow("inner bottom edge") << QPoint(50, 60) << QRect(0, 60, 100, 20) << bottom;
    QTest::newRow("top band") << QPoint(50, 0) << QRect(0, 0, 100, 20) << top;
    // (1,1) lies in both the top and the left band, and top is chosen.
    QTest::newRow("top wins in the corner") << QPoint(1, 1) << QRect(0, 0, 100, 20) << top;
    QTest::newRow("left band") << QPoint(0, 40) << QRect(0, 0, 25, 80) << left;
    // (99,79) is the last pixel of the rectangle. It lies in both the right band (x ≥ 75) and the
    // bottom band (y ≥ 60), and bottom is chosen.
    QTest::newRow("last pixel") << QPoint(99, 79) << QRect(0, 60, 100, 20) << bottom;
    // QRect(0,0,100,80).right() is 99, so x 100 is outside. A point outside gives an empty QRect
    // with align None.
    QTest::newRow("outside right") << QPoint(100, 40) << QRect() << none;
    QTest::newRow("outside above") << QPoint(10, -1) << QRect() << none;
}

void TestDockPanel::dockTarget() {
    QFETCH(QPoint, pos);
    QFETCH(QRect, rect);
    QFETCH(int, align);
    const TDockTarget t = DockTargetAt(QRect(0, 0, 100, 80), pos);
    QCOMPARE(t.Rect, rect);
    QCOMPARE(int(t.Align), align);
}

// A new frame already has split mode 0, so setting 0 makes no ApplySplitMode call. Once the mode
// is 1, CanSplit reports false.
void TestDockPanel::splitMode() {
    QWidget parent;
    DummyFrame f("frA", &parent);
    f.SetSplitMode(0);
    QVERIFY(f.SplitCalls.isEmpty());
    f.SetSplitMode(1);
    f.SetSplitMode(1);
    QCOMPARE(f.SplitCalls, QList<int>{1});
    QCOMPARE(f.SplitMode(), 1);
    QVERIFY(!f.CanSplit());
}

void TestDockPanel::splitting() {
    Window w;
    w.split();
    // DockedControls lists A, B and C in the order they were docked here.
    QCOMPARE(w.tree()->DockedControls(), (QList<QWidget*>{w.a, w.b, w.c}));
    QCOMPARE(w.a->DockCalls, 2);
    const QRect ra = w.rect(w.a), rb = w.rect(w.b), rc = w.rect(w.c);
    QVERIFY(ra.right() < rb.left());
    QCOMPARE(rb.left(), rc.left());
    QVERIFY(rb.bottom() < rc.top());
    QCOMPARE(ra.height(), 400);
    QVERIFY(w.a->isVisible() && w.b->isVisible() && w.c->isVisible());
    // The frame sits below its header.
    QCOMPARE(w.a->mapTo(w.panel, QPoint(0, 0)).y(), ra.top() + w.tree()->HeaderHeight());
}

// ReplaceControl swaps a widget into B's zone at the same rectangle and hides B. ReplaceWithClient
// reverses this: B takes back the zone and the host leaves the tree. The host's name copies the
// page-control name pattern.
void TestDockPanel::replaceInZone() {
    Window w;
    w.split();
    const QRect rb = w.rect(w.b);
    auto* host = new QWidget(&w.top);
    host->setObjectName("HostPC_0");
    w.tree()->ReplaceControl(w.b, host);
    QCOMPARE(w.tree()->DockedControls(), (QList<QWidget*>{w.a, host, w.c}));
    QCOMPARE(w.rect(host), rb);
    QVERIFY(!w.b->isVisible());
    w.tree()->ReplaceWithClient(host, w.b);
    QCOMPARE(w.rect(w.b), rb);
    QVERIFY(!w.tree()->IsDocked(host));
}

void TestDockPanel::hiddenFrames() {
    QByteArray saved;
    QRect rc;
    {
        Window w;
        w.split();
        w.b->hide();
        // C takes the place of the hidden frame; B stays docked.
        QTRY_COMPARE(w.rect(w.c).top(), 0);
        QVERIFY(w.tree()->IsDocked(w.b));
        saved = w.tree()->SaveToStream();
        const auto layout = ReadDockLayout(saved);
        QVERIFY(layout);
        QCOMPARE(layout->HiddenNames, QList<QByteArray>{"frB"});
        rc = w.rect(w.c);
    }
    // All three frames are first docked in the default arrangement. LoadFromStream then rearranges
    // these docked frames by name and re-hides frB. The re-saved stream matches the original byte
    // for byte.
    Window w;
    QVERIFY(w.a->DockTo(w.panel));
    QVERIFY(w.b->DockTo(w.panel));
    QVERIFY(w.c->DockTo(w.panel));
    QVERIFY(w.tree()->LoadFromStream(saved));
    QVERIFY(w.b->isHidden());
    QCOMPARE(w.rect(w.c), rc);
    QCOMPARE(w.tree()->SaveToStream(), saved);
    // Shown again, it docks on the right.
    w.b->show();
    QTRY_VERIFY(w.rect(w.b).isValid());
    // 599 is the last x of the 600-wide panel.
    QCOMPARE(w.rect(w.b).right(), 599);
    QVERIFY(w.rect(w.c).right() < w.rect(w.b).left());
}

// Dropping onto a frame's centre makes a page control named HostPC_0 in that frame's zone and
// reports it through OnHCreatePagesBedding. Pages keep the order target first, dropped frame
// second, and the dropped frame becomes current. The control takes the active page's caption as
// its window title.
void TestDockPanel::centreDropMakesPages() {
    Window w;
    w.split();
    const QRect rb = w.rect(w.b);
    QStringList beddings;
    w.panel->OnHCreatePagesBedding = [&](THPanel*, QWidget* bedding) {
        beddings << bedding->objectName();
    };
    // C onto the middle of B: both become pages of a page control in B's zone.
    QVERIFY(w.c->DockTo(w.panel, w.b, TDockAlign::Client));
    QCOMPARE(beddings, QStringList{"HostPC_0"});
    auto* pc = w.top.findChild<THPageControl*>("HostPC_0");
    QVERIFY(pc);
    QCOMPARE(pc->Pages(), (QList<QWidget*>{w.b, w.c}));
    QCOMPARE(w.tree()->DockedControls(), (QList<QWidget*>{w.a, pc}));
    QCOMPARE(w.b->PageControl(), pc);
    QCOMPARE(pc->currentWidget(), w.c);
    QCOMPARE(pc->tabText(1), QStringLiteral("frC"));
    // The header is the active page's; a new caption reaches tab and header.
    QCOMPARE(pc->windowTitle(), QStringLiteral("frC"));
    w.c->SetFrameCaption("Preview");
    QCOMPARE(pc->tabText(1), QStringLiteral("Preview"));
    QCOMPARE(pc->windowTitle(), QStringLiteral("Preview"));
    // A onto the page control joins it.
    QVERIFY(w.a->DockTo(w.panel, w.b, TDockAlign::Client));
    QCOMPARE(pc->count(), 3);
    QCOMPARE(w.tree()->DockedControls(), (QList<QWidget*>{pc}));

    // Out again: beside the page control, and the last page dissolves it.
    QVERIFY(w.a->DockTo(w.panel, pc, TDockAlign::Left));
    QCOMPARE(pc->count(), 2);
    QVERIFY(w.c->DockTo(w.panel, w.a, TDockAlign::Bottom));
    // QTRY_VERIFY runs the event loop until no HostPC_0 child can be found.
    QTRY_VERIFY(!w.top.findChild<THPageControl*>("HostPC_0"));
    QVERIFY(w.tree()->IsDocked(w.b) && w.tree()->IsDocked(w.c));
    QVERIFY(!w.b->PageControl());
    QVERIFY(w.b->isVisible());
    // B is back in the zone the page control had.
    QCOMPARE(w.rect(w.b).right(), rb.right());
}

// Page-control names take the lowest free index. While HostPC_0 exists, the next one is HostPC_1.
// Once HostPC_0 has lost C and is gone, a new control for B and C gets HostPC_0 again.
void TestDockPanel::pageControlNamesAndLock() {
    Window w;
    w.split();
    QVERIFY(w.c->DockTo(w.panel, w.b, TDockAlign::Client));
    auto* first = w.top.findChild<THPageControl*>("HostPC_0");
    QVERIFY(first);
    // Another one while HostPC_0 lives is HostPC_1; once it is gone, 0 again.
    auto* d = new DummyFrame("frD", &w.top);
    QVERIFY(d->DockTo(w.panel, w.a, TDockAlign::Bottom));
    // A is dropped onto D's centre, making the second page control.
    QVERIFY(w.a->DockTo(w.panel, d, TDockAlign::Client));
    QVERIFY(w.top.findChild<THPageControl*>("HostPC_1"));
    // C leaves the first control, which keeps only B and so is removed.
    QVERIFY(w.c->DockTo(w.panel, first, TDockAlign::Right));
    QTRY_VERIFY(!w.top.findChild<THPageControl*>("HostPC_0"));
    QVERIFY(w.c->DockTo(w.panel, w.b, TDockAlign::Client));
    auto* again = w.top.findChild<THPageControl*>("HostPC_0");
    QVERIFY(again);
    // Locked (the panel maximized): nothing joins, nothing leaves.
    again->SetDockingLocked(true);
    // SetDockingLocked(true) makes DockTo onto the page control fail, and the page count stays 2.
    QVERIFY(!d->DockTo(w.panel, again, TDockAlign::Client));
    QCOMPARE(again->count(), 2);
    // A drop onto itself or onto a frame that is not docked does nothing.
    QVERIFY(!w.b->DockTo(w.panel, w.b, TDockAlign::Client));
    auto* loose = new DummyFrame("frLoose", &w.top);
    // The target is a fresh child of the top widget that was never docked, so the drop is refused.
    QVERIFY(!loose->DockTo(w.panel, new QWidget(&w.top), TDockAlign::Client));
}

void TestDockPanel::tabMenuAndFilesOverTabs() {
    Window w;
    w.split();
    QMenu menu;
    // The tab menu is set in the bedding callback, so the page control has it from the moment it
    // is created.
    w.panel->OnHCreatePagesBedding = [&](THPanel*, QWidget* bedding) {
        static_cast<THPageControl*>(bedding)->SetTabCtxMenu(&menu);
    };
    QVERIFY(w.c->DockTo(w.panel, w.b, TDockAlign::Client));
    auto* pc = w.top.findChild<THPageControl*>("HostPC_0");
    QTabBar* bar = pc->tabBar();
    QTRY_VERIFY(bar->isVisible());
    // A right click on the first tab makes it current and opens the menu for it.
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(0).center());
    QTRY_VERIFY(menu.isVisible());
    QCOMPARE(pc->currentWidget(), w.b);
    QCOMPARE(pc->PopupPage(), w.b);
    menu.hide();
    // Between and beside the tabs: no menu.
    QTest::mouseClick(bar, Qt::RightButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
    QTest::qWait(50);
    QVERIFY(!menu.isVisible());

    // Files dragged over the inactive tab bring it forward; the drop effect
    // follows the modifiers.
    QMimeData data;
    // The drag events are built by hand and sent to the page control. The positions are mapped
    // from the tab bar into the page control's coordinates.
    data.setUrls({QUrl::fromLocalFile("/tmp/file.txt")});
    const QPoint over = bar->mapTo(pc, bar->tabRect(1).center());
    // The enter event carries file URLs, and the page control accepts it.
    QDragEnterEvent enter(over, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::LeftButton, {});
    QApplication::sendEvent(pc, &enter);
    QVERIFY(enter.isAccepted());
    // Moving over tab 1 with Shift held makes C current and sets the drop action to MoveAction.
    QDragMoveEvent move(over, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                        Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(pc, &move);
    QCOMPARE(pc->currentWidget(), w.c);
    QCOMPARE(move.dropAction(), Qt::MoveAction);
    // No tab under the pointer: no drop.
    QDragMoveEvent beside(QPoint(pc->width() / 2, pc->height() / 2),
                          Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(pc, &beside);
    QVERIFY(!beside.isAccepted());
}

// Maximizing fills the whole panel with the frame and hides the others. Toggling another frame
// while one is maximized switches to it directly. The event list shows toMax firing once before
// the first max, and fromMax firing before the last restore.
void TestDockPanel::maximizeAndRestore() {
    Window w;
    w.split();
    const QByteArray before = w.tree()->SaveToStream();
    w.tree()->ToggleMaximize(w.a);
    QCOMPARE(w.tree()->MaximizedControl(), w.a);
    QCOMPARE(w.rect(w.a), w.panel->rect());
    QVERIFY(!w.b->isVisible() && !w.c->isVisible());
    w.tree()->ToggleMaximize(w.b);
    QCOMPARE(w.tree()->MaximizedControl(), w.b);
    QVERIFY(!w.a->isVisible() && w.b->isVisible());
    // Saving while maximized gives the split layout.
    QCOMPARE(w.tree()->SaveToStream(), before);
    w.tree()->ToggleMaximize(w.b);
    QCOMPARE(w.tree()->MaximizedControl(), nullptr);
    QCOMPARE(w.events,
             (QStringList{"toMax", "max:frA", "restore:frA", "max:frB", "fromMax", "restore:frB"}));
    QVERIFY(w.a->isVisible() && w.b->isVisible() && w.c->isVisible());
    QCOMPARE(w.tree()->SaveToStream(), before);
}

void TestDockPanel::headerButtons() {
    Window w;
    w.split();
    QWidget* hb = w.header(w.b);
    QVERIFY(hb);
    // Maximize by its button, restore by a double click on the caption.
    QTest::mouseClick(hb, Qt::LeftButton, {}, w.buttonCenter(w.b, THDockTree::htMaximize));
    QCOMPARE(w.tree()->MaximizedControl(), w.b);
    QTest::mouseDClick(w.header(w.b), Qt::LeftButton, {}, QPoint(30, 5));
    QCOMPARE(w.tree()->MaximizedControl(), nullptr);

    // Close pressed, released elsewhere: nothing closes.
    hb = w.header(w.b);
    // Pressing on the close button and releasing on the caption closes nothing. The close needs
    // the release over the button.
    QTest::mousePress(hb, Qt::LeftButton, {}, w.buttonCenter(w.b, THDockTree::htClose));
    QTest::mouseMove(hb, QPoint(30, 5));
    QTest::mouseRelease(hb, Qt::LeftButton, {}, QPoint(30, 5));
    QCOMPARE(w.tree()->DockedControls().size(), 3);
    QVERIFY(w.b->isVisible());

    // A real click closes the frame, which leaves the tree; its neighbour
    // takes the space.
    QTest::mouseClick(hb, Qt::LeftButton, {}, w.buttonCenter(w.b, THDockTree::htClose));
    QCOMPARE(w.tree()->DockedControls(), (QList<QWidget*>{w.a, w.c}));
    QVERIFY(!w.b->isVisible());
    QCOMPARE(w.rect(w.c).height(), 400);

    // With a handler the host decides.
    QStringList closed;
    // With OnHCloseClient set, the panel only reports the frame. C stays visible.
    w.panel->OnHCloseClient = [&](THPanel*, QWidget* c) { closed << c->objectName(); };
    QTest::mouseClick(w.header(w.c), Qt::LeftButton, {}, w.buttonCenter(w.c, THDockTree::htClose));
    QCOMPARE(closed, QStringList{"frC"});
    QVERIFY(w.c->isVisible());
}

// With one docked frame, neither the maximize button nor a caption double click maximizes
// anything, and no callback fires.
void TestDockPanel::singleFrameCannotMaximize() {
    Window w;
    QVERIFY(w.a->DockTo(w.panel));
    QTest::mouseClick(w.header(w.a), Qt::LeftButton, {},
                      w.buttonCenter(w.a, THDockTree::htMaximize));
    QTest::mouseDClick(w.header(w.a), Qt::LeftButton, {}, QPoint(30, 5));
    QCOMPARE(w.tree()->MaximizedControl(), nullptr);
    QVERIFY(w.events.isEmpty());
}

void TestDockPanel::closeMaximized() {
    Window w;
    w.split();
    w.tree()->ToggleMaximize(w.b);
    // CloseClient on the maximized frame ends the maximized state. The remaining two frames are
    // shown side by side again.
    w.tree()->CloseClient(w.b);
    QCOMPARE(w.tree()->MaximizedControl(), nullptr);
    QCOMPARE(w.tree()->DockedControls(), (QList<QWidget*>{w.a, w.c}));
    QVERIFY(w.a->isVisible() && w.c->isVisible());
    QVERIFY(w.rect(w.a).right() < w.rect(w.c).left());
    // A frame deleted while docked leaves the tree as well.
    delete w.c;
    QCOMPARE(w.tree()->DockedControls(), QList<QWidget*>{w.a});
    QTRY_COMPARE(w.rect(w.a).width(), 600);
}

// A lone frame's holder is the tree's root widget: taking the frame out by
// each route must leave an empty, reusable panel.
void TestDockPanel::loneFrameLeaves() {
    {
        Window w;
        QVERIFY(w.a->DockTo(w.panel));
        // After RemoveControl the panel is empty, and another frame can dock into it.
        w.tree()->RemoveControl(w.a);
        QVERIFY(w.tree()->DockedControls().isEmpty());
        QVERIFY(w.b->DockTo(w.panel));
        QCOMPARE(w.tree()->DockedControls(), QList<QWidget*>{w.b});
    }
    {
        Window w;
        QVERIFY(w.a->DockTo(w.panel));
        w.tree()->CloseClient(w.a);
        QVERIFY(w.tree()->DockedControls().isEmpty());
    }
    {
        Window w;
        QVERIFY(w.a->DockTo(w.panel));
        auto* host = new QWidget(&w.top);
        // The replacing widget becomes the only docked control and gets the full width of 600.
        w.tree()->ReplaceControl(w.a, host);
        QCOMPARE(w.tree()->DockedControls(), QList<QWidget*>{host});
        QTRY_COMPARE(w.rect(host).width(), 600);
    }
}

void TestDockPanel::saveAndLoad() {
    QByteArray saved;
    QRect ra, rb, rc;
    {
        Window w;
        w.split();
        // ResetBounds runs before the save, so the recorded rectangles are the ones the stream
        // holds.
        w.tree()->ResetBounds();
        saved = w.tree()->SaveToStream();
        ra = w.rect(w.a);
        rb = w.rect(w.b);
        rc = w.rect(w.c);
    }
    Window w;
    // Docked in another arrangement first, as frames are created at start.
    QVERIFY(w.c->DockTo(w.panel));
    QVERIFY(w.a->DockTo(w.panel));
    QVERIFY(w.b->DockTo(w.panel));
    QVERIFY(w.tree()->LoadFromStream(saved));
    QCOMPARE(w.rect(w.a), ra);
    QCOMPARE(w.rect(w.b), rb);
    QCOMPARE(w.rect(w.c), rc);
    QCOMPARE(w.tree()->SaveToStream(), saved);
}

void TestDockPanel::loadFailures() {
    Window w;
    w.split();
    const QByteArray before = w.tree()->SaveToStream();
    // A stream cut short by one byte fails to load, and so does a short four-byte input. Neither
    // failure changes the current layout.
    QVERIFY(!w.tree()->LoadFromStream(before.left(before.size() - 1)));
    QVERIFY(!w.tree()->LoadFromStream(QByteArray("\x00\x00\x04\x00", 4)));
    QCOMPARE(w.tree()->SaveToStream(), before);

    // A name that matches nothing is dropped and its zone given away; a hidden
    // name hides that frame.
    TDockLayout layout;
    layout.TopLimit = 400;
    layout.HiddenNames = {"frC"};
    layout.Zones = {{0, doVertical, 600, {}},
                    {1, doNone, 200, "frA"},
                    {1, doNone, 400, "frGone"},
                    {1, doNone, 600, "frB"}};
    QVERIFY(w.tree()->LoadFromStream(WriteDockLayout(layout)));
    QVERIFY(!w.c->isVisible());
    QVERIFY(w.tree()->IsDocked(w.c));
    QVERIFY(w.a->isVisible() && w.b->isVisible());
    // B ends at x 599, the panel's right edge.
    QCOMPARE(w.rect(w.b).right(), 599);
    QVERIFY(w.rect(w.a).right() < w.rect(w.b).left());
    const auto again = ReadDockLayout(w.tree()->SaveToStream());
    QVERIFY(again);
    QCOMPARE(again->HiddenNames, QList<QByteArray>{"frC"});
    QCOMPARE(again->Zones.size(), 3);
}

void TestDockPanel::dragDock() {
    Window w;
    w.split();
    // Drag A's caption onto the left band of C: A goes left of C.
    QWidget* ha = w.header(w.a);
    const QRect rc = w.rect(w.c);
    const QPoint intoC = w.panel->mapToGlobal(QPoint(rc.left() + 5, rc.center().y()));
    QTest::mousePress(ha, Qt::LeftButton, {}, QPoint(40, 5));
    QTest::mouseMove(ha, ha->mapFromGlobal(intoC));
    QTest::mouseRelease(ha, Qt::LeftButton, {}, ha->mapFromGlobal(intoC));
    // Two DockCalls come from split and two from the re-dock by dragging.
    QCOMPARE(w.a->DockCalls, 4);
    // With A out of the left column, B takes most of the 600-pixel width.
    QVERIFY(w.rect(w.b).width() > 500);
    QVERIFY(w.rect(w.a).right() < w.rect(w.c).left());
    QCOMPARE(w.rect(w.a).top(), w.rect(w.c).top());

    // Onto the middle of B: refused, nothing moves.
    const QByteArray before = w.tree()->SaveToStream();
    ha = w.header(w.a);
    const QPoint midB = w.panel->mapToGlobal(w.b->geometry().center());
    // The drop point is the centre of B's zone, which lies in its client area. The drop is
    // refused, and the stream shows nothing moved.
    const QPoint bCentre = w.panel->mapToGlobal(w.rect(w.b).center());
    Q_UNUSED(midB)
    QTest::mousePress(ha, Qt::LeftButton, {}, QPoint(40, 5));
    QTest::mouseMove(ha, ha->mapFromGlobal(bCentre));
    QTest::mouseRelease(ha, Qt::LeftButton, {}, ha->mapFromGlobal(bCentre));
    QCOMPARE(w.tree()->SaveToStream(), before);
    QVERIFY(w.a->isVisible());
}

void TestDockPanel::captionMenuAndActiveHeader() {
    Window w;
    w.split();
    QMenu menu;
    menu.addAction("Top");
    // A right click on C's caption shows the menu set with SetCaptionPopupMenu and records C as
    // PopupClient.
    w.panel->SetCaptionPopupMenu(&menu);
    QTest::mouseClick(w.header(w.c), Qt::RightButton, {}, QPoint(30, 5));
    QVERIFY(menu.isVisible());
    QCOMPARE(w.panel->PopupClient(), w.c);
    menu.hide();
    // A right click on a button shows nothing.
    QTest::mouseClick(w.header(w.c), Qt::RightButton, {}, w.buttonCenter(w.c, THDockTree::htClose));
    QVERIFY(!menu.isVisible());

    // The top window is made active before focusing B's editor. The active-header checks then
    // follow keyboard focus: B is active, A is not, until ActivateFrame moves activation to A and
    // returns true.
    QApplication::setActiveWindow(&w.top);
    w.b->Edit->setFocus();
    QVERIFY(w.tree()->IsActiveHeader(w.b));
    QVERIFY(!w.tree()->IsActiveHeader(w.a));
    QVERIFY(w.a->ActivateFrame());
    QVERIFY(w.tree()->IsActiveHeader(w.a));
}

void TestDockPanel::headerStyles() {
    Window w;
    w.split();
    QApplication::setActiveWindow(&w.top);
    w.b->Edit->setFocus();
    // The header uses a blue background and a gray one, and B is focused. The active and inactive
    // headers should then differ in colour.
    QImage bg(8, 8, QImage::Format_RGB32), gray(8, 8, QImage::Format_RGB32);
    bg.fill(QColor(40, 90, 160));
    gray.fill(QColor(170, 170, 170));
    w.panel->SetHeaderBG(QPixmap::fromImage(bg));
    w.panel->SetHeaderBGGray(QPixmap::fromImage(gray));
    // Six 14x14 button images alternate between a dark gray and a light gray.
    QList<QPixmap> buttons;
    for (int i = 0; i < 6; ++i) {
        QImage img(14, 14, QImage::Format_ARGB32);
        img.fill(i % 2 ? QColor(230, 230, 230) : QColor(120, 120, 120));
        buttons << QPixmap::fromImage(img);
    }
    w.panel->SetBtnsImages(buttons);
    const struct {
        THDockTreeHeaderStyle style;
        const char* name;
    } styles[] = {{hsHatch, "hatch"}, {hsGradient, "gradient"}, {hsOwnerDraw, "ownerdraw"}};
    // Each header style is applied in turn. A screenshot is saved next to the build directory as
    // docking-header-<name>.png.
    for (const auto& s : styles) {
        w.panel->SetHeaderStyle(s.style);
        // The owner-draw style gives a header height of 25.
        QCOMPARE(w.tree()->HeaderHeight(), s.style == hsOwnerDraw ? 25 : w.tree()->HeaderHeight());
        const QImage shot = w.top.grab().toImage();
        const QString path =
            QStringLiteral(TESSARO_BIN_DIR "/../docking-header-%1.png").arg(s.name);
        QVERIFY(shot.save(path));
        // The active header (B) differs from the inactive one (A) at the
        // same spot.
        const QPoint inA = w.rect(w.a).topLeft() + QPoint(3, 3);
        const QPoint inB = w.rect(w.b).topLeft() + QPoint(3, 3);
        QVERIFY2(shot.pixel(inA) != shot.pixel(inB), s.name);
        // The frame moved below the new header height.
        QVERIFY2(w.b->mapTo(w.panel, QPoint(0, 0)).y() ==
                     w.rect(w.b).top() + w.tree()->HeaderHeight(),
                 s.name);
    }
    // Owner-drawn buttons sit where the images say.
    QCOMPARE(w.tree()->ButtonRect(w.a, THDockTree::htClose).size(), QSize(14, 14));
    // The 14-pixel button is centred in the 25-pixel header, so its top is (25 - 14) / 2 = 5 with
    // integer division.
    QCOMPARE(w.tree()->ButtonRect(w.a, THDockTree::htClose).top(), (25 - 14) / 2);
}

QTEST_MAIN(TestDockPanel)
#include "tst_dockpanel.moc"
