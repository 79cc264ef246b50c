// How the customizable context menus draw their items: the etched separator,
// the picture box, check marks and radio dots, the highlighted text area,
// embossed disabled text and the shortcut at the right, read from the pixels
// of a menu drawn with the menus' own style and a palette of plain colours.
#include "customization/ui/cstmenudrawing.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QtTest>

using namespace tessaro;

namespace {

const QColor kMenu(0xd4, 0xd0, 0xc8);
const QColor kLight(Qt::white);
const QColor kDark(0x80, 0x80, 0x80);
const QColor kHighlight(0x00, 0x00, 0x80);
const QColor kText(Qt::black);

// A solid red 16x16 icon. No palette role uses red, so red at the centre of a box can only come
// from the picture.
QPixmap picture() {
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    return pm;
}

// Scans the rectangle inclusively, from top to bottom and left to right, and stops at the first
// exact RGB match. A rectangle whose bottom lies above its top yields false. Smoothed text pixels
// that blend two colours never match, so a test needs at least one pure pixel of the colour it
// looks for.
bool hasColor(const QImage& image, const QRect& area, const QColor& color) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(image.pixel(x, y)) == color)
                return true;
    return false;
}

// Dark pixels of text, also where the font is smoothed.
bool hasInk(const QImage& image, const QRect& area) {
    // qGray weights red 11, green 16 and blue 5, out of 32. kDark (128,128,128) scores 128 and
    // kMenu (212,208,200) scores 208, so the grey shadow and the background never count as ink,
    // while black text (0) does.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

} // namespace

// Each test function gets a fresh menu from init(), already popped up and exposed, and reads
// colours from a grab of it.
class TestCstMenuDrawing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void separatorIsEtched();
    void pictureBoxAndMarks_data();
    void pictureBoxAndMarks();
    void highlightFillsTheTextAreaOnly();
    void disabledTextIsEmbossed();
    void shortcutStandsAtTheRight();

private:
    // Returns the current look of the menu window.
    QImage drawn();
    // Finds an item's rectangle by the object name that init() gave the action.
    QRect itemRect(const char* name) const;
    // Created in init() and deleted in cleanup(), so no test sees another test's hover or active
    // state.
    QMenu* m_menu = nullptr;
};

// Builds eight items, each covering one drawing case: picture, separator, check, radio, check with
// picture, disabled, shortcut and plain. The style is set first, so that both the item geometry
// used by itemRect and the painting come from TCSTMenuItemStyle.
void TestCstMenuDrawing::init() {
    m_menu = new QMenu;
    m_menu->setStyle(TCSTMenuItemStyle::Instance());
    QPalette pal = m_menu->palette();
    // All three colour groups get the same colours. The pixels then match whether the pop-up
    // counts as active or inactive, and the disabled item, which paints from the Disabled group,
    // uses the same shadow and light.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Window, kMenu);
        pal.setColor(g, QPalette::Light, kLight);
        pal.setColor(g, QPalette::Dark, kDark);
        pal.setColor(g, QPalette::Highlight, kHighlight);
        pal.setColor(g, QPalette::HighlightedText, kLight);
        pal.setColor(g, QPalette::WindowText, kText);
    }
    m_menu->setPalette(pal);
    // Every action gets an object name, so that itemRect and the data rows can refer to items by
    // text.
    const auto add = [this](const char* name, const QString& text) {
        QAction* a = m_menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    add("picture", QStringLiteral("&Picture"))->setIcon(QIcon(picture()));
    m_menu->addSeparator()->setObjectName(QStringLiteral("separator"));
    QAction* checked = add("checked", QStringLiteral("&Checked"));
    checked->setCheckable(true);
    checked->setChecked(true);
    // A QActionGroup is exclusive by default. Qt's menu therefore marks its checkable members as
    // exclusive, and the item draws a radio dot instead of a check mark.
    auto* group = new QActionGroup(m_menu);
    QAction* radio = add("radio", QStringLiteral("&Radio"));
    radio->setCheckable(true);
    radio->setActionGroup(group);
    radio->setChecked(true);
    QAction* both = add("checkedPicture", QStringLiteral("Checked p&icture"));
    both->setIcon(QIcon(picture()));
    both->setCheckable(true);
    both->setChecked(true);
    add("disabled", QStringLiteral("&Disabled"))->setEnabled(false);
    add("shortcut", QStringLiteral("&Shortcut"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    add("plain", QStringLiteral("P&lain"));
    // The menu is shown at a fixed point and the test waits for exposure, because grab() on a
    // window that is not yet exposed may not show the painted items.
    m_menu->popup(QPoint(20, 20));
    QVERIFY(QTest::qWaitForWindowExposed(m_menu));
}

// The action group is a child of the menu and is deleted with it.
void TestCstMenuDrawing::cleanup() {
    delete m_menu;
    m_menu = nullptr;
}

QImage TestCstMenuDrawing::drawn() {
    // Converting to RGB32 gives pixel() values in one format whatever the grab returned, so they
    // compare directly with the constant colours.
    return m_menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect TestCstMenuDrawing::itemRect(const char* name) const {
    for (QAction* a : m_menu->actions())
        if (a->objectName() == QLatin1String(name))
            return m_menu->actionGeometry(a);
    // No action has that name: the empty rectangle then makes the size checks of the caller fail.
    return {};
}

// The etch is two rows: the shadow on the row just above the middle and the light on the row below
// it. For example, an item at top 40 with height 8 gives y = 40 + 4 - 1 = 43, with kDark on row 43
// and kLight on row 44.
void TestCstMenuDrawing::separatorIsEtched() {
    const QImage image = drawn();
    const QRect r = itemRect("separator");
    QCOMPARE(r.height(), TCSTMenuItemStyle::SeparatorHeight);
    const int y = r.top() + r.height() / 2 - 1;
    QCOMPARE(QColor(image.pixel(r.left() + 10, y)), kDark);
    QCOMPARE(QColor(image.pixel(r.left() + 10, y + 1)), kLight);
    // Four pixels clear at either end.
    QCOMPARE(QColor(image.pixel(r.left() + 2, y)), kMenu);
    QCOMPARE(QColor(image.pixel(r.right() - 2, y)), kMenu);
}

// One row per marking case. Only checked items get the sunken box, whether their mark is a check,
// a dot or a picture.
void TestCstMenuDrawing::pictureBoxAndMarks_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("sunken");   // the box on the light colour, its edge drawn
    QTest::addColumn<QColor>("centre"); // what the middle of the box shows
    QTest::newRow("picture") << "picture" << false << QColor(Qt::red);
    QTest::newRow("check mark") << "checked" << true << kText;
    QTest::newRow("radio dot") << "radio" << true << kText;
    QTest::newRow("checked picture") << "checkedPicture" << true << QColor(Qt::red);
    QTest::newRow("nothing") << "plain" << false << kMenu;
}

// The box is a BoxSize square at the item's left edge, centred vertically. For example, an item 22
// high with a BoxSize of 20 puts the box 1 pixel below the item's top.
void TestCstMenuDrawing::pictureBoxAndMarks() {
    QFETCH(QString, item);
    QFETCH(bool, sunken);
    QFETCH(QColor, centre);
    const QImage image = drawn();
    const QRect r = itemRect(item.toLatin1().constData());
    // Without this guard the vertical offset would be negative and the box would reach above the
    // item.
    QVERIFY(r.height() >= TCSTMenuItemStyle::BoxSize);
    const QRect box(r.left(), r.top() + (r.height() - TCSTMenuItemStyle::BoxSize) / 2,
                    TCSTMenuItemStyle::BoxSize, TCSTMenuItemStyle::BoxSize);
    QCOMPARE(QColor(image.pixel(box.center())), centre);
    // The sunken edge: shadow at the top left, light inside.
    QCOMPARE(QColor(image.pixel(box.left() + 1, box.top() + 1)) == kDark, sunken);
    QCOMPARE(QColor(image.pixel(box.left() + 2, box.top() + 2)) == kLight, sunken);
}

void TestCstMenuDrawing::highlightFillsTheTextAreaOnly() {
    // setActiveAction needs the QAction pointer itself, so the test looks it up by name.
    QAction* plain = nullptr;
    for (QAction* a : m_menu->actions())
        if (a->objectName() == QLatin1String("plain"))
            plain = a;
    m_menu->setActiveAction(plain);
    // The active state may settle only after events are processed, so the test waits for it before
    // grabbing.
    QTRY_COMPARE(m_menu->activeAction(), plain);
    const QImage image = drawn();
    const QRect r = itemRect("plain");
    // One row below the top edge, so the samples hit the fill and not the caption.
    const int y = r.top() + 1;
    QCOMPARE(QColor(image.pixel(r.left() + TCSTMenuItemStyle::TextLeft + 1, y)), kHighlight);
    // Two pixels left of TextLeft lie in the box column, which the highlight leaves uncovered. The
    // last pixel at the right stays uncovered as well.
    QCOMPARE(QColor(image.pixel(r.left() + TCSTMenuItemStyle::TextLeft - 2, y)), kMenu);
    QCOMPARE(QColor(image.pixel(r.right() - 1, y)), kMenu);
    // The caption in the highlighted text colour.
    QVERIFY(hasColor(image, r.adjusted(TCSTMenuItemStyle::TextLeft, 0, 0, 0), kLight));
}

// Embossed text is a light copy and a dark copy. So both colours must appear in the text area, and
// the normal black text colour must not.
void TestCstMenuDrawing::disabledTextIsEmbossed() {
    const QImage image = drawn();
    const QRect text = itemRect("disabled").adjusted(TCSTMenuItemStyle::TextLeft, 0, 0, 0);
    QVERIFY(hasColor(image, text, kLight));
    QVERIFY(hasColor(image, text, kDark));
    QVERIFY(!hasColor(image, text, kText));
}

// Looks for text in a 10-pixel strip that ends 2 pixels before the RightGap margin. The strip runs
// from right - RightGap - 12 to right - RightGap - 3.
void TestCstMenuDrawing::shortcutStandsAtTheRight() {
    const QImage image = drawn();
    const QRect r = itemRect("shortcut");
    // Ink near the right end of the text area, none there on an item without one.
    const QRect right(r.right() - TCSTMenuItemStyle::RightGap - 12, r.top(), 10, r.height());
    QVERIFY(hasInk(image, right));
    // The same strip shifted down onto the plain item must be blank. This proves the ink comes
    // from the shortcut and not from something drawn on every item.
    const QRect plainRight = right.translated(0, itemRect("plain").top() - r.top());
    QVERIFY(!hasInk(image, plainRight));
}

QTEST_MAIN(TestCstMenuDrawing)

#include "tst_cstmenudrawing.moc"
