// The Preferences dialog over a real configuration in a temporary store: what
// each page writes and when, the change groups the main window is given, the
// Make-up page's immediate changes and Cancel, the highlight rules, refused
// system-wide shortcuts and the names the accessibility bus reads.

#include "localization/ui/formtranslation.h"
#include "platform/registry.h"
#include "settings/config.h"
#include "settings/exinifile.h"
#include "settings/ui/colorselect.h"
#include "settings/ui/dialogservices.h"
#include "settings/ui/fontdialog.h"
#include "settings/ui/frparams.h"
#include "settings/ui/hotkeyedit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace tessaro;
using platform::RegRoot;
using platform::RegValue;

namespace {

// Same product key as the registry tests; the fixture seeds two values under it.
const QString kProduct = QStringLiteral("Software\\Norvane\\Tessaro\\1.x");

// Builds a TConfig over an in-memory store and fakes the dialog's dependencies: ApplyConfig and
// the shortcut callbacks read and write the fields below. The dialog's callbacks capture `this`,
// so a fixture must outlive every dialog it opens.
struct Fixture {
    QTemporaryDir dir;
    platform::Registry registry;
    std::unique_ptr<TConfig> config;
    QList<quint8> applied; // the change sets the main window was given
    // Shortcuts of three commands, all unset at first; the Count and ShortCut callbacks read this
    // list and SetShortCut writes it.
    QList<quint16> keys{0, 0, 0};
    quint16 refused = 0; // a combination "another program" holds
    bool hotKeysOffered = true; // false: a desktop without system-wide keys

    Fixture() {
        // The key and two values are set in the store before the configuration is created over it.
        registry.createKey(RegRoot::CurrentUser, kProduct);
        registry.setValue(RegRoot::CurrentUser, kProduct, QStringLiteral("FirstStart"),
                          RegValue::fromDWord(0));
        registry.setValue(RegRoot::CurrentUser, kProduct, QStringLiteral("Advices"),
                          RegValue::fromDWord(0));
        TConfigEnvironment env;
        // Every location in the environment lies inside the temporary directory.
        env.ExecutablePath = dir.path() + QLatin1String("/usr/bin/tessaro");
        env.Home = dir.path();
        env.DataHome = dir.path() + QLatin1String("/data");
        env.ConfigHome = dir.path() + QLatin1String("/config");
        env.TempFolder = dir.path();
        config = std::make_unique<TConfig>(registry, env);
        // Baseline the rows rely on: "capture: text off" expects only ccfBitmap to be left, and
        // the preview checks expect 300.
        config->Params.CaptureFormats = ccfText | ccfBitmap;
        config->Params.PreviewDelay = 300;
    }

    // Each call builds a fresh dialog over the same configuration and store, so reopening shows
    // what an earlier dialog wrote.
    std::unique_ptr<TfrParams> open() {
        TfrParamsDeps deps;
        deps.Config = config.get();
        // Records each change mask the dialog hands to the main window, in order.
        deps.ApplyConfig = [this](quint8 changes) { applied << changes; };
        deps.Shortcuts.Count = [this] { return int(keys.size()); };
        deps.Shortcuts.Description = [](int row) { return QStringLiteral("Command %1").arg(row); };
        deps.Shortcuts.ShortCut = [this](int row) { return keys[row]; };
        deps.Shortcuts.Offered = [this] { return hotKeysOffered; };
        deps.Shortcuts.SetShortCut = [this](int row, quint16 key) {
            // Only the nonzero refused value is turned down, leaving the list as it was; setting 0
            // always succeeds.
            if (key && key == refused)
                return false;
            keys[row] = key;
            return true;
        };
        return std::make_unique<TfrParams>(deps);
    }
};

QTreeWidgetItem* itemNamed(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    // Returns null when no item has exactly that text at any depth.
    return found.value(0);
}

// Runs `act` on the next modal dialog that opens, from inside its event loop.
void onNextModal(std::function<void(QWidget*)> act) {
    // Polling is needed because the click that opens the dialog blocks in the modal event loop;
    // the timer fires inside that loop, so it must be armed before the click.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->stop();
        // Stopping before `act` runs means it runs only once, even if it opens another modal.
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

// The low byte is the red channel: the sample's palette is compared with Qt::red after this colour
// is chosen.
constexpr quint32 kRed = 0x0000FF;

} // namespace

using Edit = std::function<void(TfrParams&)>;
using Check = std::function<bool(const TConfig&)>;
// Declaring the metatypes lets std::function values be used as QTest data columns.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Check)

class TestFrParams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void okWithoutChangesAppliesNothing() {
        Fixture fx;
        const QByteArray before = fx.config->Params.ToBytes();
        auto dialog = fx.open();
        // Apply starts disabled and the dialog opens on the General page.
        QVERIFY(!dialog->btApply->isEnabled());
        QCOMPARE(dialog->pcParams->currentWidget(), dialog->tsGeneral);
        dialog->btOk->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // OK with nothing changed calls ApplyConfig zero times, leaves the parameter bytes
        // unchanged and writes no autostart entry.
        QVERIFY(fx.applied.isEmpty());
        QCOMPARE(fx.config->Params.ToBytes(), before);
        QVERIFY(!QFile::exists(fx.config->AutostartEntryPath()));
    }

    // Each page marks its own group; Apply writes the group's values and hands
    // the main window exactly the groups that changed.
    void pagesMarkTheirGroup_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("changes");
        QTest::addColumn<Check>("check");
        QTest::newRow("general: tray")
            << Edit([](TfrParams& d) { d.cbMinimizeToTray->click(); }) << int(pcGeneral)
            << Check([](const TConfig& c) { return c.Params.MinimizeToTray; });
        // Hidden files set bit 12 of ListingFlags, 4096, and leave every other bit clear.
        QTest::newRow("general: hidden files bit 12")
            << Edit([](TfrParams& d) { d.cbShowHidden->click(); }) << int(pcGeneral)
            << Check([](const TConfig& c) { return c.Params.ListingFlags == 1u << 12; });
        QTest::newRow("general: header style")
            << Edit([](TfrParams& d) { d.cbHeaderStyle->setCurrentIndex(2); }) << int(pcGeneral)
            << Check([](const TConfig& c) { return c.Params.HeaderStyle == 2; });
        QTest::newRow("capture: text off") << Edit([](TfrParams& d) {
            itemNamed(d.tvFormats, QStringLiteral("Text fragments"))
                ->setCheckState(0, Qt::Unchecked);
        }) << int(pcCapture) << Check([](const TConfig& c) {
            return c.Params.CaptureFormats == ccfBitmap;
        });
        QTest::newRow("capture: larger than 2 KBytes") << Edit([](TfrParams& d) {
            d.cbMaxSize->click();
            // The size field is in KBytes: 2 becomes 2048 bytes.
            d.seMaxSize->setValue(2);
        }) << int(pcCapture) << Check([](const TConfig& c) {
            return c.Params.MaxSizeOn && c.Params.MaxSize == 2048;
        });
        QTest::newRow("capture: smaller than, field off keeps the size") << Edit([](TfrParams& d) {
            d.cbFilesAsText->click();
            // The smaller-than field stays disabled, so MinSize keeps its 0 and MinSizeOn stays
            // off.
            QVERIFY(!d.seMinSize->isEnabled());
        }) << int(pcCapture) << Check([](const TConfig& c) {
            return c.Params.FilesAsText && !c.Params.MinSizeOn && c.Params.MinSize == 0;
        });
        QTest::newRow("preview: no autopreview") << Edit([](TfrParams& d) {
            d.cbPreviewDelay->click();
            // Turning autopreview off disables the delay field and stores -1.
            QVERIFY(!d.sePreviewDelay->isEnabled());
        }) << int(pcPreview) << Check([](const TConfig& c) { return c.Params.PreviewDelay == -1; });
        QTest::newRow("confirmations: delete clip off") << Edit([](TfrParams& d) {
            itemNamed(d.tvConfirmations, QStringLiteral("Delete clip"))
                ->setCheckState(0, Qt::Unchecked);
        }) << int(pcConfirmations) << Check([](const TConfig& c) {
            // Only the unchecked confirmation changes; its neighbours stay enabled.
            return !c.ConfirmationEnabled(cfDeleteClip) && c.ConfirmationEnabled(cfExit) &&
                   c.ConfirmationEnabled(cfDeleteCollection);
        });
        QTest::newRow("highlight: on")
            << Edit([](TfrParams& d) { d.cbUseHighlight->click(); }) << int(pcHighlight)
            << Check([](const TConfig& c) { return c.Params.UseHighlight; });
        QTest::newRow("two groups")
            << Edit([](TfrParams& d) {
                   d.cbSizesInKBytes->click();
                   d.cbConfirmConversion->click();
               })
            << int(pcGeneral | pcPreview) << Check([](const TConfig& c) {
                   return c.Params.SizesInKBytes && c.Params.ConfirmConversion &&
                          c.Params.PreviewDelay == 300;
               });
    }
    void pagesMarkTheirGroup() {
        QFETCH(Edit, edit);
        QFETCH(int, changes);
        QFETCH(Check, check);
        Fixture fx;
        auto dialog = fx.open();
        edit(*dialog);
        QCOMPARE(int(dialog->ChangeSet()), changes);
        QVERIFY(dialog->btApply->isEnabled());
        // A precondition of every row: its check must fail on the fixture's baseline, otherwise
        // this line cannot show that values wait for Apply.
        QVERIFY(!check(*fx.config)); // nothing reaches the configuration before Apply
        dialog->btApply->click();
        QVERIFY(check(*fx.config));
        // Apply calls ApplyConfig exactly once, with that row's mask, and then disables itself.
        QCOMPARE(fx.applied, QList<quint8>{quint8(changes)});
        QVERIFY(!dialog->btApply->isEnabled());
    }

    void cancelDropsWhatWasNotApplied() {
        Fixture fx;
        auto dialog = fx.open();
        dialog->cbMinimizeToTray->click();
        dialog->btCancel->click();
        // The unapplied tray setting is dropped.
        QVERIFY(!fx.config->Params.MinimizeToTray);
        // Cancel lets the window put back the elements, and applies nothing else.
        QCOMPARE(fx.applied, QList<quint8>{quint8(pcInterfaceElements)});
    }

    void reopenedAfterAutopreviewOff() {
        Fixture fx;
        {
            auto dialog = fx.open();
            QVERIFY(dialog->cbPreviewDelay->isChecked());
            // The delay field shows the baseline 300 while autopreview is on.
            QCOMPARE(dialog->sePreviewDelay->value(), 300);
            dialog->cbPreviewDelay->click();
            dialog->btOk->click();
        }
        QCOMPARE(int(fx.config->Params.PreviewDelay), -1);
        auto dialog = fx.open();
        QVERIFY(!dialog->cbPreviewDelay->isChecked());
        QVERIFY(!dialog->sePreviewDelay->isEnabled());
        // With autopreview off the field shows 500, not the stored -1.
        QCOMPARE(dialog->sePreviewDelay->value(), 500);
        QCOMPARE(dialog->seMaxSize->value(), 1); // MaxSize 0 shows the field's least
    }

    void confirmationHeadingsCarryNoSwitch() {
        Fixture fx;
        auto dialog = fx.open();
        for (const char* heading : {"General confirmations", "Collections and Clips"}) {
            QTreeWidgetItem* item = itemNamed(dialog->tvConfirmations, QLatin1String(heading));
            QVERIFY(item);
            // Headings have no check box, so only real confirmations can be switched.
            QVERIFY(!(item->flags() & Qt::ItemIsUserCheckable));
        }
        // The first heading groups exactly two confirmations.
        QCOMPARE(itemNamed(dialog->tvConfirmations, QStringLiteral("General confirmations"))
                     ->childCount(),
                 2);
    }

    // A colour shows at once; Cancel puts back the colour of the opening, or of
    // the last Apply.
    void makeUpColourAndCancel_data() {
        QTest::addColumn<bool>("applyFirst");
        QTest::addColumn<quint32>("after");
        QTest::newRow("cancel restores") << false << quint32(0x00DDEEFF);
        // After an Apply, Cancel keeps the applied colour instead of the one the dialog opened
        // with.
        QTest::newRow("after apply cancel keeps") << true << kRed;
    }
    void makeUpColourAndCancel() {
        QFETCH(bool, applyFirst);
        QFETCH(quint32, after);
        Fixture fx;
        fx.config->Elements[ieClipNorm].Color = 0x00DDEEFF;
        auto dialog = fx.open();
        dialog->ShowPage(TfrParams::tpMakeUp);
        QCOMPARE(dialog->lbxElements->currentRow(), 0);
        QCOMPARE(dialog->lbxElements->count(), ieCount);
        dialog->cgColors->Cell(9)->click(); // red
        // The colour reaches the configuration before any Apply, and the main window is given
        // pcInterfaceElements at once.
        QCOMPARE(fx.config->Elements[ieClipNorm].Color, kRed);
        QCOMPARE(fx.applied, QList<quint8>{quint8(pcInterfaceElements)});
        QCOMPARE(dialog->lbSample->palette().color(QPalette::Window), QColor(Qt::red));
        // The clicked grid cell shows as checked, marking the element's current colour.
        QVERIFY(dialog->cgColors->Cell(9)->isChecked());
        if (applyFirst)
            dialog->btApply->click();
        dialog->btCancel->click();
        QCOMPARE(fx.config->Elements[ieClipNorm].Color, after);
        // Cancel also hands pcInterfaceElements over, so the window redraws the colour it put
        // back.
        QCOMPARE(fx.applied.last(), quint8(pcInterfaceElements));
    }

    void makeUpControlsFollowTheElement() {
        Fixture fx;
        auto dialog = fx.open();
        dialog->ShowPage(TfrParams::tpMakeUp);
        dialog->lbxElements->setCurrentRow(ieClipSep); // a colour, no font
        QVERIFY(!dialog->btFont->isEnabled());
        QVERIFY(dialog->cgColors->isEnabled());
        // An element with a colour but no font disables the font button, and the font label says
        // so.
        QCOMPARE(dialog->lbFontName->text(), QStringLiteral("(no font)"));
        dialog->lbxElements->setCurrentRow(ieTextView);
        QVERIFY(dialog->btFont->isEnabled());
    }

    void fontDescription_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<quint32>("color");
        QTest::addColumn<QString>("text");
        // The description is name, size, the style words and the colour's name; each row's
        // expected text shows its own spacing and commas.
        QTest::newRow("plain") << 0 << quint32(0) << "Serif, 10 pt,  Black";
        QTest::newRow("bold") << 1 << quint32(0x0000FF) << "Serif, 10 pt, bold, Red";
        QTest::newRow("italic alone")
            << 2 << quint32(0x80000008) << "Serif, 10 pt,  italic, WindowText";
        // Style bits 1, 2, 4 and 8 are bold, italic, underline and strike-out; a colour with no
        // name is written as $ and eight hex digits.
        QTest::newRow("all four") << 15 << quint32(0x123456)
                                  << "Serif, 10 pt, bold, italic, underline, strike-out, $00123456";
    }
    void fontDescription() {
        QFETCH(int, style);
        QFETCH(quint32, color);
        QFETCH(QString, text);
        TFontData font;
        font.Name = QStringLiteral("Serif");
        font.Size = 10;
        font.Style = quint8(style);
        font.Color = color;
        QCOMPARE(TfrParams::FontDescription(font, DialogString), text);
    }

    // The element's font and its colour come from the one dialog, as both
    // belong to the font the element is drawn in.
    void fontDialogChangesTheElement() {
        Fixture fx;
        auto dialog = fx.open();
        dialog->ShowPage(TfrParams::tpMakeUp);
        dialog->lbxElements->setCurrentRow(ieTreeNorm);
        const quint32 colorBefore = fx.config->Elements[ieTreeNorm].Font->Color;
        // Must be armed before the font button is clicked, since the click does not return until
        // the dialog closes.
        onNextModal([colorBefore](QWidget* modal) {
            auto* fd = qobject_cast<TFontDialog*>(modal);
            QVERIFY(fd);
            // The dialog opens with the element's current colour selected.
            QCOMPARE(fd->SelectedColor(), colorBefore);
            QFont f(QStringLiteral("DejaVu Serif"));
            f.setPointSize(17);
            f.setItalic(true);
            fd->fdFont->setCurrentFont(f);
            fd->cbColor->setCurrentIndex(fd->cbColor->findText(QStringLiteral("Red")));
            QTest::mouseClick(fd->btOk, Qt::LeftButton);
        });
        dialog->btFont->click();
        const TFontData& font = *fx.config->Elements[ieTreeNorm].Font;
        QCOMPARE(font.Size, 17);
        // Style 2 is italic alone, as in the fontDescription rows.
        QCOMPARE(int(font.Style), 2);
        QCOMPARE(font.Color, kRed);
        QCOMPARE(dialog->lbSample->font().pointSize(), 17);
        QVERIFY(
            dialog->lbFontName->text().startsWith(font.Name + QStringLiteral(", 17 pt,  italic,")));
        QVERIFY(dialog->lbFontName->text().endsWith(QStringLiteral(" Red")));
        // A font change, like a grid colour, is handed over at once as pcInterfaceElements,
        // without Apply.
        QCOMPARE(fx.applied, QList<quint8>{quint8(pcInterfaceElements)});
    }

    // A colour outside the grid (a system colour here) survives the dialog
    // untouched, and Cancel changes nothing at all.
    void fontDialogKeepsWhatItWasNotAsked_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("escape"); // Escape in the font list instead of Cancel
        QTest::newRow("ok") << true << false;
        QTest::newRow("cancel") << false << false;
        QTest::newRow("escape in the font list") << false << true;
    }
    void fontDialogKeepsWhatItWasNotAsked() {
        QFETCH(bool, accept);
        QFETCH(bool, escape);
        Fixture fx;
        TFontData& font = *fx.config->Elements[ieTreeNorm].Font;
        font.Color = 0x80000008; // WindowText
        const TFontData before = font;
        auto dialog = fx.open();
        dialog->ShowPage(TfrParams::tpMakeUp);
        dialog->lbxElements->setCurrentRow(ieTreeNorm);
        bool closedByEscape = false;
        onNextModal([accept, escape, &closedByEscape](QWidget* modal) {
            auto* fd = qobject_cast<TFontDialog*>(modal);
            QVERIFY(fd);
            // The system colour appears in the colour list under its own name.
            QCOMPARE(fd->cbColor->currentText(), QStringLiteral("WindowText"));
            if (!accept) {
                // The Cancel and Escape rows change colour and size first, so keeping the old
                // values proves the dialog was dismissed without taking them.
                fd->cbColor->setCurrentIndex(fd->cbColor->findText(QStringLiteral("Lime")));
                QFont f(QStringLiteral("DejaVu Serif"));
                f.setPointSize(23);
                fd->fdFont->setCurrentFont(f);
            }
            if (escape) {
                // The whole dialog closes, not only the font choice inside it.
                QListView* families = fd->fdFont->findChild<QListView*>();
                QVERIFY(families);
                QTest::keyClick(families, Qt::Key_Escape);
                closedByEscape = !fd->isVisible();
                // If Escape did not close the dialog, rejecting it ends the modal loop so the
                // click can return; closedByEscape stays false and the comparison below fails.
                if (!closedByEscape)
                    fd->reject();
                return;
            }
            QTest::mouseClick(accept ? fd->btOk : fd->btCancel, Qt::LeftButton);
        });
        dialog->btFont->click();
        QCOMPARE(closedByEscape, escape);
        QCOMPARE(font.Color, before.Color);
        QCOMPARE(font.Size, before.Size);
        // The label still names the system colour, so the OK row did not swap it for a grid
        // colour.
        QVERIFY(dialog->lbFontName->text().endsWith(QStringLiteral(" WindowText")));
    }

    void ruleText_data() {
        QTest::addColumn<quint32>("attributes");
        QTest::addColumn<QString>("text");
        // Each of the five attribute places is a letter when set or a middle dot and a space when
        // clear, in the order A, R, H, S, D.
        QTest::newRow("any file") << quint32(0)
                                  << QStringLiteral(
                                         "txt;doc (\u00B7 \u00B7 \u00B7 \u00B7 \u00B7 )");
        QTest::newRow("archive, directory") << quint32(faArchive | faDirectory)
                                            << QStringLiteral("txt;doc (A\u00B7 \u00B7 \u00B7 D)");
        // All six low bits set show all five letters with no dots.
        QTest::newRow("all") << quint32(63) << QStringLiteral("txt;doc (ARHSD)");
    }
    void ruleText() {
        QFETCH(quint32, attributes);
        QFETCH(QString, text);
        QCOMPARE(TfrParams::RuleText({QStringLiteral("txt;doc"), attributes, 0}), text);
    }

    void rulesEditTheConfigurationAtOnce() {
        Fixture fx;
        auto dialog = fx.open();
        dialog->ShowPage(TfrParams::tpHighlight);
        // Change is the default button, so Enter in the mask field changes the selected rule.
        QVERIFY(dialog->btRuleChange->isDefault());
        THighlightRules& rules = fx.config->HighlightRules;
        QCOMPARE(rules.RuleCount(), 0);
        // Add to an empty list: the first rule, selected.
        dialog->edMasks->setText(QStringLiteral("txt"));
        dialog->btRuleColor->SetColor(kRed);
        dialog->cbAttrArchive->click();
        dialog->btRuleAdd->click();
        QCOMPARE(rules.RuleCount(), 1);
        // The new rule takes the masks, the colour and the attribute boxes as they stand in the
        // controls.
        QCOMPARE(rules.Rule(0), (THLItem{QStringLiteral("txt"), faArchive, kRed}));
        dialog->edMasks->setText(QStringLiteral("bmp;png"));
        // Each added rule goes to row 0 and becomes selected; the archive box and the red colour
        // stay set, so c;h gets both.
        dialog->btRuleAdd->click();
        dialog->edMasks->setText(QStringLiteral("c;h"));
        dialog->btRuleAdd->click();
        QCOMPARE(dialog->lbxRules->currentRow(), 0);
        QCOMPARE(dialog->lbxRules->item(0)->text(),
                 QStringLiteral("c;h (A\u00B7 \u00B7 \u00B7 \u00B7 )"));
        QCOMPARE(dialog->lbxRules->item(0)->data(Qt::UserRole).value<QColor>(), QColor(Qt::red));
        // Down keeps it selected.
        dialog->btRuleDown->click();
        // Order is now bmp;png, c;h, txt; the first rule added has moved down to row 2.
        QCOMPARE(rules.Rule(1).Masks, QStringLiteral("c;h"));
        QCOMPARE(dialog->lbxRules->currentRow(), 1);
        // Selecting shows the rule; Change takes the edit's values.
        dialog->lbxRules->setCurrentRow(2);
        QCOMPARE(dialog->edMasks->text(), QStringLiteral("txt"));
        QVERIFY(dialog->cbAttrArchive->isChecked());
        dialog->edMasks->setText(QStringLiteral("text"));
        dialog->cbAttrDirectory->click();
        dialog->btRuleChange->click();
        // Change replaces every field of the selected rule with the controls' values.
        QCOMPARE(rules.Rule(2), (THLItem{QStringLiteral("text"), faArchive | faDirectory, kRed}));
        // Deleting the last rule selects the new last one.
        dialog->btRuleDelete->click();
        QCOMPARE(rules.RuleCount(), 2);
        // With two rules left, the new last one, c;h, is selected and its masks fill the field.
        QCOMPARE(dialog->lbxRules->currentRow(), 1);
        QCOMPARE(dialog->edMasks->text(), QStringLiteral("c;h"));
        // Rule edits have taken effect; Cancel does not undo them.
        QCOMPARE(int(dialog->ChangeSet()), int(pcHighlight));
        dialog->btCancel->click();
        // Rule edits go straight into the configuration, so Cancel has nothing to undo.
        QCOMPARE(rules.RuleCount(), 2);
    }

    void refusedShortcutKeepsTheOldOne() {
        Fixture fx;
        fx.keys[1] = 0x4000 | 0x8000 | 'V';
        // Equals what the Ctrl+Alt+K press below produces, so the fake SetShortCut turns it down.
        fx.refused = 0x4000 | 0x8000 | 'K';
        auto dialog = fx.open();
        // The dialog must be shown for the isVisible checks on its labels to mean anything.
        dialog->show();
        dialog->ShowShortcuts();
        QCOMPARE(dialog->pcParams->currentWidget(), dialog->tsShortcuts);
        QCOMPARE(dialog->lvShortcuts->topLevelItemCount(), 3);
        // The key editor is disabled until a command row is selected, then shows that row's key.
        QVERIFY(!dialog->hkShortcut->isEnabled());
        dialog->lvShortcuts->setCurrentItem(dialog->lvShortcuts->topLevelItem(1));
        QVERIFY(dialog->hkShortcut->isEnabled());
        QCOMPARE(dialog->hkShortcut->ShortCut(), fx.keys[1]);
        const QString before = dialog->lvShortcuts->topLevelItem(1)->text(1);
        QVERIFY(!before.isEmpty());

        QTest::keyClick(dialog->hkShortcut, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        dialog->btShortcutChange->click();
        // After a refusal the old key is kept, the row's text is unchanged and the warning label
        // appears.
        QCOMPARE(fx.keys[1], quint16(0x4000 | 0x8000 | 'V'));
        QCOMPARE(dialog->lvShortcuts->topLevelItem(1)->text(1), before);
        QVERIFY(dialog->lbShortcutTaken->isVisible());

        QTest::keyClick(dialog->hkShortcut, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        dialog->btShortcutChange->click();
        QCOMPARE(fx.keys[1], quint16(0x4000 | 0x8000 | 'J'));
        // An accepted key updates the row with its ShortCutText and hides the warning.
        QCOMPARE(dialog->lvShortcuts->topLevelItem(1)->text(1), ShortCutText(fx.keys[1]));
        QVERIFY(!dialog->lbShortcutTaken->isVisible());
        // Shortcuts are no change group: nothing waits for Apply.
        QCOMPARE(int(dialog->ChangeSet()), 0);
    }

    // Where the desktop has no system-wide keys for programs, the page says how
    // to bind the commands in the compositor, and no key can be assigned.
    void shortcutsWithoutSystemKeys_data() {
        QTest::addColumn<bool>("offered");
        QTest::newRow("X11") << true;
        QTest::newRow("Wayland") << false;
    }
    void shortcutsWithoutSystemKeys() {
        QFETCH(bool, offered);
        Fixture fx;
        fx.hotKeysOffered = offered;
        auto dialog = fx.open();
        dialog->show();
        dialog->ShowShortcuts();
        // The explanation shows only where system-wide keys are not offered, but its text always
        // names the command to bind.
        QCOMPARE(dialog->lbShortcutsElsewhere->isVisible(), !offered);
        QVERIFY(dialog->lbShortcutsElsewhere->text().contains(QStringLiteral("tessaro-cli paste")));
        dialog->lvShortcuts->setCurrentItem(dialog->lvShortcuts->topLevelItem(1));
        // Without system-wide keys, selecting a row enables neither the editor nor the Change
        // button.
        QCOMPARE(dialog->hkShortcut->isEnabled(), offered);
        QCOMPARE(dialog->btShortcutChange->isEnabled(), offered);
    }

    void autostartFollowsTheBox() {
        Fixture fx;
        {
            auto dialog = fx.open();
            QVERIFY(!dialog->cbAutostart->isChecked());
            dialog->cbAutostart->click();
            dialog->btOk->click();
        }
        // OK with the box checked turns autostart on in the configuration.
        QVERIFY(fx.config->AutostartEnabled());
        {
            auto dialog = fx.open();
            QVERIFY(dialog->cbAutostart->isChecked());
            dialog->cbAutostart->click();
            dialog->btApply->click();
        }
        // Apply with the box cleared removes the entry file.
        QVERIFY(!QFile::exists(fx.config->AutostartEntryPath()));
        // An entry the user wrote for another program is left alone when the
        // box was not touched.
        QVERIFY(QDir().mkpath(QFileInfo(fx.config->AutostartEntryPath()).absolutePath()));
        QFile own(fx.config->AutostartEntryPath());
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("[Desktop Entry]\nType=Application\nName=Mine\nExec=/opt/other\n");
        own.close();
        auto dialog = fx.open();
        // An entry at the same path that the dialog did not write shows as unchecked.
        QVERIFY(!dialog->cbAutostart->isChecked());
        dialog->cbShowHints->click();
        dialog->btOk->click();
        // OK after an unrelated change leaves that foreign entry in place.
        QVERIFY(QFile::exists(fx.config->AutostartEntryPath()));
    }

    // What a screen reader reads: every control that takes focus or a click
    // has a name, on every page.
    // The language-file update run over a copy of each shipped file finds
    // nothing new, changed or obsolete in the dialogs' sections: every text they
    // show is translated, and the English file says what the forms say.
    void shippedLanguagesCoverTheDialogs_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("English") << "English.NVLanguage";
        QTest::newRow("Deutsch") << "Deutsch.NVLanguage";
    }
    void shippedLanguagesCoverTheDialogs() {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        // The update writes into the file, so it runs on a copy and the shipped file stays
        // untouched.
        QVERIFY(QFile::copy(QStringLiteral(TESSARO_SOURCE_DIR "/resources/LANG/") + file, path));
        const QList<std::function<QWidget*()>> forms{
            [] {
                TfrParamsDeps deps;
                // FormOnly builds the dialog without a configuration, only for its texts.
                deps.FormOnly = true;
                return static_cast<QWidget*>(new TfrParams(deps));
            },
            [] { return static_cast<QWidget*>(new TFontDialog(QFont(), 0, nullptr, true)); }};
        QString error;
        // The two boolean arguments are passed as true; the error text explains a failed update.
        QVERIFY2(UpdateLanguageFile(path, true, true, forms, &error), qPrintable(error));
        const TExIniFile ini(path);
        QStringList marked; // every mark at once: a file is mended in one go
        for (const QString section : {"TfrParams", "TFontDialog"}) {
            QVERIFY2(ini.SectionExists(section), qPrintable(section));
            QStringList keys;
            ini.ReadValueNames(section, keys);
            // Keys beginning with * or - are the marks the update leaves; all of them are
            // collected before the single check below.
            for (const QString& key : keys)
                if (key.startsWith(QLatin1Char('*')) || key.startsWith(QLatin1Char('-')))
                    marked << section + QLatin1Char('/') + key + QLatin1Char('=') +
                                  ini.ReadString(section, key);
        }
        QVERIFY2(marked.isEmpty(), qPrintable(marked.join(QLatin1Char('\n'))));
    }

    void everyControlHasAName() {
        Fixture fx;
        auto dialog = fx.open();
        dialog->show();
        QStringList unnamed;
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            // A widget counts as operable if it takes focus or is a button, even one that takes no
            // focus.
            const bool operable =
                w->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(w) != nullptr;
            // Skipped: Qt's internal helpers, whose names start with qt_, and children of item
            // views and tab bars, which are read through their parent.
            if (!operable || w->objectName().startsWith(QLatin1String("qt_")) ||
                qobject_cast<QAbstractItemView*>(w->parentWidget()) ||
                qobject_cast<QTabBar*>(w->parentWidget()))
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            // A widget with no accessible interface, or a blank name, is listed by object name and
            // class, so one failure shows them all.
            if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << QStringLiteral("%1 (%2)").arg(
                    w->objectName(), QLatin1String(w->metaObject()->className()));
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestFrParams)
#include "tst_frparams.moc"
