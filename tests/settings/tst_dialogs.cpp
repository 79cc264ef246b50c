/*
 * Tests the confirmation, message box and input dialogs by acting on each modal dialog from inside
 * its own event loop. onNextModal is armed before the blocking call, so its timer finds the dialog
 * once it is shown and clicks or types on it. A nested onNextModal passes the outer dialog as skip
 * so that it reaches a box opened on top of it. Fixture builds a TConfig over a registry seeded
 * under kProduct, hands it to the dialogs with SetDialogConfig and takes it back when destroyed.
 * init clears any string provider a test set, so each test starts with the dialogs' own texts.
 */
#include "platform/registry.h"
#include "settings/config.h"
#include "settings/ui/dialogservices.h"
#include "settings/ui/frconf.h"
#include "settings/ui/inputdialog.h"
#include "settings/ui/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tessaro;
using platform::RegRoot;
using platform::RegValue;

namespace {

// Root key that Fixture seeds and under which mru reads the recent lists.
const QString kProduct = QStringLiteral("Software\\Norvane\\Tessaro\\1.x");

// Runs `act` on the next modal dialog that opens, from inside its event loop.
// `handled` counts the dialogs met.
void onNextModal(std::function<void(QWidget*)> act, int* handled = nullptr,
                 QWidget* skip = nullptr) {
    // Parented to qApp so the timer outlives the calling scope; it deletes itself once it has
    // acted.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, handled, skip]() {
        QWidget* modal = QApplication::activeModalWidget();
        // The visibility check keeps the action from running before the dialog is shown. skip lets
        // a nested wait pass over the dialog that is already open and wait for the one opened from
        // it.
        if (!modal || modal == skip || !modal->isVisible())
            return;
        // The timer stops before act because act may start a nested modal loop, such as the
        // message box opened by the check box, and a running timer would fire again inside it.
        poll->stop();
        poll->deleteLater();
        // Counted before act, so a dialog is counted even when a check inside act fails and
        // returns early.
        if (handled)
            ++*handled;
        act(modal);
    });
    poll->start();
}

// Looks the child up by object name; when none matches, a warning names it and null is returned.
template <typename T> T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// Screenshots for a person to look at; nothing compares them.
void screenshot(QWidget* w, const QString& name) {
    // Creates the folder one level above TESSARO_BIN_DIR when needed and writes name.png there,
    // replacing any earlier file.
    const QString dir = QStringLiteral(TESSARO_BIN_DIR "/../screenshots");
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QLatin1String(".png"));
}

// String provider for SetDialogStrings that turns string n into "<n>", for example 17 into "<17>",
// so a test can tell which numbered string a control shows.
QString fakeString(int n) {
    return QStringLiteral("<%1>").arg(n);
}

struct Fixture {
    QTemporaryDir dir;
    platform::Registry registry;
    std::unique_ptr<TConfig> config;

    // The two DWORD values are stored before TConfig is built from the registry, and every path
    // points inside the temporary folder.
    Fixture() {
        set(kProduct, QStringLiteral("FirstStart"), RegValue::fromDWord(0));
        set(kProduct, QStringLiteral("Advices"), RegValue::fromDWord(0));
        TConfigEnvironment env;
        env.ExecutablePath = dir.path() + QLatin1String("/usr/bin/tessaro");
        env.Home = dir.path();
        env.DataHome = dir.path() + QLatin1String("/data");
        env.TempFolder = dir.path();
        config = std::make_unique<TConfig>(registry, env);
        SetDialogConfig(config.get());
    }
    // The destructor body runs before the members are destroyed, so the dialogs let go of the
    // config while it still exists.
    ~Fixture() { SetDialogConfig(nullptr); }
    // The key is created first so that setValue has a key to write into.
    void set(const QString& key, const QString& name, const RegValue& v) {
        registry.createKey(RegRoot::CurrentUser, key);
        registry.setValue(RegRoot::CurrentUser, key, name, v);
    }
    QString mru(const QString& list, const QString& name) const {
        const auto v =
            registry.value(RegRoot::CurrentUser, kProduct + QLatin1String("\\MRUs\\") + list, name);
        return v ? v->string : QStringLiteral("<none>");
    }
};

using Action = std::function<void(QWidget*)>;

void click(QWidget* form, const char* name) {
    QTest::mouseClick(child<QAbstractButton>(form, name), Qt::LeftButton);
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function.
    void init() { SetDialogStrings(nullptr); }

    // Yes and Return both expect 6, and No and Escape both expect 7, which shows that Return
    // presses the default Yes and that Escape counts as No.
    void confirmAnswers_data() {
        QTest::addColumn<Action>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << Action([](QWidget* d) {
            screenshot(d, QStringLiteral("confirmation"));
            click(d, "btYes");
        }) << 6;
        QTest::newRow("no") << Action([](QWidget* d) { click(d, "btNo"); }) << 7;
        QTest::newRow("escape") << Action([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); })
                                << 7;
        QTest::newRow("enter takes the default")
            << Action([](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); }) << 6;
    }
    void confirmAnswers() {
        QFETCH(Action, answer);
        QFETCH(int, result);
        Fixture fx;
        QString shown;
        // Armed before Confirm, which blocks in the dialog's event loop until the action answers.
        onNextModal([&](QWidget* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Confirmation"));
            shown = child<QLabel>(d, "lbMessage")->text();
            answer(d);
        });
        QCOMPARE(Confirm(QStringLiteral("Delete the clip \"a&b\"?"), cfDeleteClip), result);
        // The quotes and the ampersand must reach the label unchanged.
        QCOMPARE(shown, QStringLiteral("Delete the clip \"a&b\"?"));
        // The check box was never touched, so the question stays switched on.
        QVERIFY(fx.config->ConfirmationEnabled(cfDeleteClip));
    }

    void switchedOffAsksNothing() {
        Fixture fx;
        fx.config->Confirmations.Ask[cfDeleteClip] = false;
        int dialogs = 0;
        bool switchShown = false;
        onNextModal(
            [&](QWidget* d) {
                auto* box = child<QCheckBox>(d, "cbDontAsk");
                switchShown = box->isVisible() && !box->isEnabled();
                click(d, "cbDontAsk");
                click(d, "btNo");
            },
            &dialogs);
        // With Ask off, Confirm returns 6 at once. The 50 ms wait gives the 10 ms timer several
        // ticks to show that no dialog opened, and the timer stays armed for the next dialog.
        QCOMPARE(Confirm(QStringLiteral("Delete?"), cfDeleteClip), 6);
        QTest::qWait(50);
        QCOMPARE(dialogs, 0);
        // A negative index is always asked; its switch shows but switches nothing.
        const QByteArray before = fx.config->Confirmations.ToBytes();
        // The still armed action meets this dialog: %d becomes 3, the disabled check box ignores
        // the click, and No gives 7.
        QCOMPARE(ConfirmFmt(QStringLiteral("Delete %d clips?"), {3}, nullptr, -1), 7);
        QCOMPARE(dialogs, 1);
        QVERIFY(switchShown);
        QCOMPARE(fx.config->Confirmations.ToBytes(), before);
    }

    // Checking the box switches the question off at once and says where to switch
    // it on again; the answer to this question stays the user's.
    void checkBoxSwitchesOff() {
        Fixture fx;
        // With the fake strings, Yes, No and the check box show strings 17, 18 and 16, and the
        // information box shows text 24 and caption 25.
        SetDialogStrings(fakeString);
        QString infoText, infoTitle;
        onNextModal([&](QWidget* d) {
            QCOMPARE(child<QPushButton>(d, "btYes")->text(), QStringLiteral("<17>"));
            QCOMPARE(child<QPushButton>(d, "btNo")->text(), QStringLiteral("<18>"));
            QCOMPARE(child<QCheckBox>(d, "cbDontAsk")->text(), QStringLiteral("<16>"));
            // Armed before the click, because clicking the check box opens the box modally and
            // click returns only after Ok is pressed.
            onNextModal(
                [&](QWidget* box) {
                    auto* mb = qobject_cast<QMessageBox*>(box);
                    QVERIFY(mb);
                    infoText = mb->text();
                    infoTitle = mb->windowTitle();
                    mb->button(QMessageBox::Ok)->click();
                },
                nullptr, d);
            click(d, "cbDontAsk");
            QCOMPARE(infoText, QStringLiteral("<24>"));
            QVERIFY(!fx.config->ConfirmationEnabled(cfClear));
            click(d, "btNo");
        });
        QCOMPARE(Confirm(QStringLiteral("Clear?"), cfClear), 7);
        QCOMPARE(infoTitle, QStringLiteral("<25>"));
        QVERIFY(!fx.config->ConfirmationEnabled(cfClear));
        // A switched-off question is stored as a zero byte at its index; the next test shows 0xFF
        // for one that is switched on.
        QCOMPARE(fx.config->Confirmations.ToBytes().at(cfClear), '\0');
    }

    void uncheckingSwitchesBackOn() {
        Fixture fx;
        int boxes = 0;
        onNextModal([&](QWidget* d) {
            // Return answers the one box that the first click opens; boxes counts how many boxes
            // appear.
            onNextModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }, &boxes, d);
            click(d, "cbDontAsk");
            click(d, "cbDontAsk"); // no message on unchecking
            QVERIFY(fx.config->ConfirmationEnabled(cfExit));
            click(d, "btYes");
        });
        QCOMPARE(Confirm(QStringLiteral("Exit?"), cfExit), 6);
        QCOMPARE(boxes, 1);
        // The two clicks leave the question switched on, and its byte reads 0xFF again.
        QCOMPARE(fx.config->Confirmations.ToBytes().at(cfExit), char(0xFF));
    }

    void messageBoxResults_data() {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << unsigned(MB_OK | MB_ICONINFORMATION) << int(QMessageBox::Ok) << 1;
        QTest::newRow("yes") << unsigned(MB_YESNO | MB_ICONQUESTION) << int(QMessageBox::Yes) << 6;
        QTest::newRow("no") << unsigned(MB_YESNO | MB_ICONQUESTION) << int(QMessageBox::No) << 7;
        QTest::newRow("cancel") << unsigned(MB_YESNOCANCEL | MB_ICONWARNING)
                                << int(QMessageBox::Cancel) << 2;
        // A button of -1 makes the action press Escape; on OK/Cancel that yields 2, the same
        // result as the Cancel row.
        QTest::newRow("escape on ok/cancel") << unsigned(MB_OKCANCEL) << -1 << 2;
    }
    void messageBoxResults() {
        QFETCH(unsigned, flags);
        QFETCH(int, button);
        QFETCH(int, result);
        QWidget owner;
        QString text;
        QWidget* parent = nullptr;
        onNextModal([&](QWidget* d) {
            auto* mb = qobject_cast<QMessageBox*>(d);
            text = mb->text();
            parent = mb->parentWidget();
            if (button < 0)
                QTest::keyClick(mb, Qt::Key_Escape);
            else
                mb->button(QMessageBox::StandardButton(button))->click();
        });
        // %s and %d take the two values in turn, and the owner passed in must become the box's
        // parent.
        QCOMPARE(ShowMessageBoxFmt(QStringLiteral("%s has %d clips"), {QStringLiteral("Work"), 12},
                                   &owner, flags, QStringLiteral("Caption")),
                 result);
        QCOMPARE(text, QStringLiteral("Work has 12 clips"));
        QCOMPARE(parent, &owner);
    }

    // Mode 0 with a recent list: the list fills the combo box and OK records the
    // text in it at once; a text known in other letter case moves to the top.
    void inputWithRecentEntries() {
        Fixture fx;
        const QString key = kProduct + QLatin1String("\\MRUs\\GoTo");
        fx.set(key, QStringLiteral("Sequence"), RegValue::fromString(QStringLiteral("abc")));
        fx.set(key, QStringLiteral("a"), RegValue::fromString(QStringLiteral("/home/alice")));
        fx.set(key, QStringLiteral("b"), RegValue::fromString(QStringLiteral("/tmp/Work")));
        TInputDialog dialog;
        dialog.SetCaption(QStringLiteral("Go to folder"));
        dialog.SetPrompt(QStringLiteral("Folder to show:"));
        // The Sequence value "abc" names c, which has no value, so only a and b fill the combo
        // box, and the first listed entry becomes the text.
        dialog.OpenRecent(QStringLiteral("MRUs\\GoTo"), true);
        auto* combo = dialog.Form()->cbInput;
        QCOMPARE(combo->count(), 2);
        QCOMPARE(dialog.Text(), QStringLiteral("/home/alice"));
        QCOMPARE(combo->maxVisibleItems(), 15);
        onNextModal([&](QWidget* d) {
            QVERIFY(combo->isVisible());
            QVERIFY(!dialog.Form()->lbInput->isVisible());
            screenshot(d, QStringLiteral("input-history"));
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), QStringLiteral("/TMP/work"));
            click(d, "btOk");
        });
        QVERIFY(dialog.Execute());
        // The auto-completion may have taken the stored spelling; either way one entry.
        QCOMPARE(dialog.Text().toLower(), QStringLiteral("/tmp/work"));
        // b moves to the front, "abc" becomes "bac", and the stored spelling of b is kept.
        QCOMPARE(fx.mru(QStringLiteral("GoTo"), QStringLiteral("Sequence")), QStringLiteral("bac"));
        QCOMPARE(fx.mru(QStringLiteral("GoTo"), QStringLiteral("b")), QStringLiteral("/tmp/Work"));
    }

    void inputWithoutRecentList() {
        Fixture fx;
        SetDialogStrings(fakeString);
        TInputDialog dialog;
        dialog.SetCaption(QStringLiteral("New folder"));
        dialog.SetPrompt(QStringLiteral("Name of the new folder:"));
        // Unlike the Cancel button, the Ok text does not come from the string provider.
        dialog.OpenRecent(QStringLiteral("MRUs\\NewFolder"), true); // no such key
        QCOMPARE(dialog.Form()->cbInput->count(), 0);
        QCOMPARE(dialog.Form()->btCancel->text(), QStringLiteral("<21>"));
        QCOMPARE(dialog.Form()->btOk->text(), QStringLiteral("Ok"));
        onNextModal([&](QWidget* d) {
            screenshot(d, QStringLiteral("input-text"));
            QTest::keyClicks(dialog.Form()->cbInput->lineEdit(), QStringLiteral("Letters"));
            click(d, "btOk");
        });
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.Text(), QStringLiteral("Letters"));
        // OK without a recent list creates no key.
        QVERIFY(!fx.registry.keyExists(RegRoot::CurrentUser, kProduct + "\\MRUs\\NewFolder"));

        // The same dialog runs again; Cancel and Escape both make Execute return false.
        onNextModal([](QWidget* d) { click(d, "btCancel"); });
        QVERIFY(!dialog.Execute());
        onNextModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QVERIFY(!dialog.Execute());
    }

    void inputChoiceFromAList() {
        Fixture fx;
        const QString key = kProduct + QLatin1String("\\MRUs\\GoTo");
        fx.set(key, QStringLiteral("Sequence"), RegValue::fromString(QStringLiteral("a")));
        fx.set(key, QStringLiteral("a"), RegValue::fromString(QStringLiteral("/home")));
        TInputDialog dialog;
        dialog.SetCaption(QStringLiteral("Insert date"));
        dialog.SetPrompt(QStringLiteral("Choose the format:"));
        dialog.SetMode(1);
        // In list mode the recent list is not opened at all: RecentHandle stays -1 and the combo
        // box stays empty.
        dialog.OpenRecent(QStringLiteral("MRUs\\GoTo"), true); // not in this mode
        QCOMPARE(dialog.Form()->RecentHandle, -1);
        QCOMPARE(dialog.Form()->cbInput->count(), 0);
        dialog.SetItems({QStringLiteral("2024-05-01"), QStringLiteral("01.05.2024"),
                         QStringLiteral("May 1, 2024")});
        // No row is chosen until SetItemIndex is called.
        QCOMPARE(dialog.ItemIndex(), -1);
        dialog.SetItemIndex(0);
        onNextModal([&](QWidget* d) {
            QVERIFY(dialog.Form()->lbInput->isVisible());
            QVERIFY(!dialog.Form()->cbInput->isVisible());
            screenshot(d, QStringLiteral("input-list"));
            auto* list = dialog.Form()->lbInput;
            const QRect r = list->visualItemRect(list->item(2));
            // The action presses no button, so the clicks on the third row end the dialog with a
            // true result.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        });
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.ItemIndex(), 2);
        QCOMPARE(dialog.Items().size(), 3);
    }

    // The OK button sits 7 + 20 pixels of client height below the input; the bevel
    // ends 6 pixels above it.
    void layoutFollowsTheMode_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("text") << 0;
        QTest::newRow("list") << 1;
    }
    void layoutFollowsTheMode() {
        QFETCH(int, mode);
        // The dialog is never shown; SetPrompt and SetMode lay the form out on their own.
        TInputDialog dialog;
        dialog.SetPrompt(QStringLiteral("A prompt long enough to wrap over more than one line "
                                        "of the dialog, so that the input moves down."));
        dialog.SetMode(mode);
        TfrExInputQuery* f = dialog.Form();
        QWidget* input = mode == 0 ? static_cast<QWidget*>(f->cbInput) : f->lbInput;
        const int inputBottom = input->geometry().y() + input->height();
        // For example, an input ending at y = 60 with a 25-pixel OK button gives a form height of
        // 60 + 7 + 25 + 20 = 112.
        QCOMPARE(f->height(), inputBottom + 7 + f->btOk->height() + 20);
        QCOMPARE(f->bvFrame->geometry().y() + f->bvFrame->height(), f->btOk->y() - 6);
        // QRect::bottom is y + height - 1, so the input starts on or below the last row of the
        // wrapped prompt.
        QVERIFY(input->y() >= f->lbPrompt->geometry().bottom());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
