// A bar button's own face: the caption turned on end on a vertical bar, the
// thickness moving sides when the button turns, the colour strip of a colour
// chooser and the shortcuts in its tooltip.
#include "customization/ui/cstcontrols.h"
#include "tst_itemcontrols_fixture.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace tessaro;
using test::ItemForm;

namespace {

// Adds an entry for the action with the given style to the fixture bar, creates its control at bar
// thickness 22, and applies the entry's effective style. It returns null when creation fails or
// the control is not a TCSTButton.
TCSTButton* makeButton(ItemForm& f, TCSTAction* a, int style) {
    TCSTItem* e = ItemForm::entry(*f.bar->ItemList(), a, style);
    QObject* made = nullptr;
    // The 22 passed here is the thickness that the orientation tests later read back as
    // maximumHeight or maximumWidth.
    if (!CreateItemControl(*e, f.bar, &f.form, 22, 0, &made))
        return nullptr;
    ApplyItemStyle(*e, f.bar, &f.form, e->EffectiveStyle(), 0);
    return qobject_cast<TCSTButton*>(made);
}

// The box around the pixels that differ from the corner's colour.
QRect inkBox(const QImage& image) {
    // Pixel (1,1) is taken as the background. A pixel counts as ink only when its gray is more
    // than 60 below the background's: with a background gray of 240, only grays under 180 count. A
    // face with no such pixel gives an empty rect.
    const QRgb background = image.pixel(1, 1);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(background) - 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestCstButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tooltipNamesShortcuts_data();
    void tooltipNamesShortcuts();
    void turningSwapsThicknessOnce();
    void captionStandsOnEndWhenVertical();
    void colourStripShowsTheColour();
    void comboArrowPartOpensTheMenu_data();
    void comboArrowPartOpensTheMenu();
};

// The tooltip is the hint, followed by the shortcut text in brackets only when the setting is on
// and keys exist. An empty hint gives an empty tooltip even when keys exist.
void TestCstButton::tooltipNamesShortcuts_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both shortcuts") << true << "Ctrl+R;F5"
                                    << "Reload"
                                    << "Reload (Ctrl+R;F5)";
    QTest::newRow("one shortcut") << true << "F5"
                                  << "Reload"
                                  << "Reload (F5)";
    QTest::newRow("setting off") << false << "Ctrl+R;F5"
                                 << "Reload"
                                 << "Reload";
    QTest::newRow("no shortcut") << true << ""
                                 << "Reload"
                                 << "Reload";
    QTest::newRow("no hint, no tooltip") << true << "F5"
                                         << ""
                                         << "";
}

void TestCstButton::tooltipNamesShortcuts() {
    QFETCH(bool, on);
    QFETCH(QString, keys);
    QFETCH(QString, hint);
    QFETCH(QString, expected);
    ItemForm f;
    TCSTAction* a = f.add(QStringLiteral("acReload"), QStringLiteral("Reload"), 0, keys);
    a->SetHint(hint);
    TCSTButton* b = makeButton(f, a, asIcon);
    QVERIFY(b);
    // The setting is changed through the class rather than the button, so it is switched back off
    // after the compare so other tests start without it.
    TCSTButton::SetShortcutsInTooltips(on);
    QCOMPARE(b->ToolTipText(), expected);
    TCSTButton::SetShortcutsInTooltips(false);
}

// The thickness limit follows the bar's cross direction. Horizontal limits the height; vertical
// limits the width and frees the height. Setting the same orientation twice must not swap again.
void TestCstButton::turningSwapsThicknessOnce() {
    ItemForm f;
    TCSTButton* b = makeButton(f, f.add(QStringLiteral("acCopy"), QStringLiteral("Copy")), asText);
    QVERIFY(b);
    QCOMPARE(b->maximumHeight(), 22);
    b->SetOrientation(Qt::Vertical);
    QCOMPARE(b->maximumWidth(), 22);
    QCOMPARE(b->maximumHeight(), QWIDGETSIZE_MAX);
    b->SetOrientation(Qt::Vertical); // no second swap
    QCOMPARE(b->maximumWidth(), 22);
    b->SetOrientation(Qt::Horizontal);
    QCOMPARE(b->maximumHeight(), 22);
    QCOMPARE(b->maximumWidth(), QWIDGETSIZE_MAX);
}

void TestCstButton::captionStandsOnEndWhenVertical() {
    ItemForm f;
    TCSTButton* b =
        makeButton(f, f.add(QStringLiteral("acCopy"), QStringLiteral("Copy everything")), asText);
    QVERIFY(b);
    const QSize flat = b->sizeHint();
    // Lying flat, a text caption makes the button wider than it is tall.
    QVERIFY(flat.width() > flat.height());
    b->resize(flat);
    const QRect lying = inkBox(b->grab().toImage());
    QVERIFY2(lying.width() > 2 * lying.height(), qPrintable(QString::number(lying.width())));

    b->SetOrientation(Qt::Vertical);
    const QSize standing = b->sizeHint();
    // The standing size hint must be long enough to hold the whole caption length measured while
    // lying.
    QVERIFY(standing.height() >= lying.width());
    b->resize(standing);
    QCOMPARE(b->width(), 22); // the bar's thickness
    const QRect ink = inkBox(b->grab().toImage());
    // The caption's ink now runs down the button, about as long as it ran across.
    QVERIFY2(ink.height() > 2 * ink.width(),
             qPrintable(QStringLiteral("%1x%2").arg(ink.width()).arg(ink.height())));
    // Turning swaps the ink box's sides, within 3 pixels, so the text is rotated rather than
    // rewrapped or clipped.
    QVERIFY(qAbs(ink.height() - lying.width()) <= 3);
    QVERIFY(qAbs(ink.width() - lying.height()) <= 3);
}

// SetSelectedColor is ignored until SetColorSelect(true). colorChanged fires only on a real
// change, so the three calls below give two signals: red, then blue.
void TestCstButton::colourStripShowsTheColour() {
    ItemForm f;
    TCSTButton* b =
        makeButton(f, f.add(QStringLiteral("acColour"), QStringLiteral("Colour")), asText);
    QVERIFY(b);
    QSignalSpy changed(b, &TCSTButton::colorChanged);
    b->SetSelectedColor(Qt::red); // not a colour chooser: ignored
    QVERIFY(!b->SelectedColor().isValid());
    b->SetColorSelect(true);
    b->SetSelectedColor(Qt::red);
    b->SetSelectedColor(Qt::red); // the same colour again: no news
    b->SetSelectedColor(QColor(0, 0, 255));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).value<QColor>(), QColor(0, 0, 255));
    // At 60x22, the strip covers x 56 to 58 on the middle row (y 11), and the pixels on either
    // side of it are not the colour.
    b->resize(60, 22);
    const QImage face = b->grab().toImage();
    for (int x : {56, 57, 58})
        QCOMPARE(face.pixelColor(x, 11), QColor(0, 0, 255));
    QVERIFY(face.pixelColor(59, 11) != QColor(0, 0, 255));
    QVERIFY(face.pixelColor(55, 11) != QColor(0, 0, 255));
}

// fromEnd counts pixels back from the far end along the button. With a width W, x = W-15 still
// opens the menu, while x = W-16 is on the face.
void TestCstButton::comboArrowPartOpensTheMenu_data() {
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("fromEnd"); // pixels from the end along the button
    QTest::addColumn<bool>("menu");
    QTest::newRow("last pixel") << false << 1 << true;
    QTest::newRow("15th pixel from the end") << false << 15 << true;
    QTest::newRow("16th pixel: the face") << false << 16 << false;
    QTest::newRow("middle of the face") << false << 40 << false;
    QTest::newRow("vertical, bottom pixel") << true << 1 << true;
    QTest::newRow("vertical, 15th from the bottom") << true << 15 << true;
    QTest::newRow("vertical, 16th: the face") << true << 16 << false;
}

// A combo's face runs its action; a press in its last 15 pixels (the bottom
// ones when it stands on a vertical bar) opens the menu and runs nothing.
void TestCstButton::comboArrowPartOpensTheMenu() {
    QFETCH(bool, vertical);
    QFETCH(int, fromEnd);
    QFETCH(bool, menu);
    ItemForm f;
    TCSTAction* a = f.add(QStringLiteral("acPick"), QStringLiteral("Pick a colour"));
    a->SetKind(akCombo);
    QMenu choices;
    choices.addAction(QStringLiteral("Red"));
    a->SetMenu(&choices);
    int ran = 0;
    // Counting runs tells a face press, which runs the action once, from an arrow press, which
    // runs nothing.
    a->OnExecute = [&ran](TCSTAction*) { ++ran; };
    TCSTButton* b = makeButton(f, a, asText);
    QVERIFY(b && b->Combo());
    if (vertical)
        b->SetOrientation(Qt::Vertical);
    b->resize(b->sizeHint());
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    const int length = vertical ? b->height() : b->width();
    // A length over 40 keeps the "middle of the face" row, 40 pixels from the end, on the button.
    QVERIFY2(length > 40, qPrintable(QString::number(length)));
    // The arrow part spans the full thickness and ComboPartSize along the button, at its right end
    // when horizontal and its bottom when vertical.
    QCOMPARE(b->ArrowPart().size(), vertical ? QSize(b->width(), TCSTButton::ComboPartSize)
                                             : QSize(TCSTButton::ComboPartSize, b->height()));

    // The menu runs its own loop: closed from inside it.
    bool opened = false;
    // The zero timer fires inside the menu's own event loop and closes it, so mouseClick can
    // return. Setting opened records that the menu was shown.
    QObject::connect(&choices, &QMenu::aboutToShow, &choices, [&] {
        opened = true;
        QTimer::singleShot(0, &choices, &QMenu::close);
    });
    const QPoint at = vertical ? QPoint(b->width() / 2, b->height() - fromEnd)
                               : QPoint(b->width() - fromEnd, b->height() / 2);
    QTest::mouseClick(b, Qt::LeftButton, {}, at);
    // QTRY_COMPARE keeps processing events until opened matches, since the menu may show only
    // after the click has been handled.
    QTRY_COMPARE(opened, menu);
    QCOMPARE(ran, menu ? 0 : 1);
}

QTEST_MAIN(TestCstButton)
#include "tst_cstbutton.moc"
