// The "Did you know ..." panel: which tip comes next (also across a language
// with fewer tips), the panel's own controls and the ShowTips setting.
#include "localization/localizator.h"
#include "platform/registry.h"
#include "settings/config.h"
#include "shell/ui/tips.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace tessaro;

namespace {

QString langFile(const QString& name, const QStringList& tips) {
    QString text = QStringLiteral("[Header]\r\nName=%1\r\nAppVersion=1.0.0\r\n\r\n"
                                  "[Resources]\r\nCount=0\r\n\r\n[Tips]\r\nTipCount=%2\r\n")
                       .arg(name)
                       .arg(tips.size());
    for (int i = 0; i < tips.size(); ++i)
        text += QStringLiteral("Tip%1=%2\r\n").arg(i).arg(tips[i]);
    return text;
}

// A configuration over an in-memory store, and a language folder with the
// default language (five tips), one with three and one with none.
struct Fixture {
    QTemporaryDir dir;
    platform::Registry registry;
    std::unique_ptr<TConfig> config;
    QString language;
    std::unique_ptr<TLocalizator> lang;

    Fixture() {
        TConfigEnvironment env;
        env.ExecutablePath = QStringLiteral(TESSARO_BIN_DIR "/tessaro");
        env.UserName = QStringLiteral("alice");
        env.DataHome = dir.path() + QStringLiteral("/data");
        env.ConfigHome = dir.path() + QStringLiteral("/config");
        env.Home = dir.path();
        env.TempFolder = dir.path();
        config = std::make_unique<TConfig>(registry, env);
        const QString folder = dir.path() + QStringLiteral("/LANG");
        QDir().mkpath(folder);
        write(folder + QStringLiteral("/English.NVLanguage"),
              langFile(QStringLiteral("English"),
                       {"First tip", "Second tip", "Third tip#13on two lines", "Fourth tip",
                        "Fifth tip"}));
        write(folder + QStringLiteral("/Kurz.NVLanguage"),
              langFile(QStringLiteral("Kurz"), {"Eins", "Zwei", "Drei <b>fett</b>"}));
        write(folder + QStringLiteral("/Leer.NVLanguage"), langFile(QStringLiteral("Leer"), {}));
        lang = std::make_unique<TLocalizator>(folder, &language, QStringLiteral("1.0.0"));
    }
    static void write(const QString& path, const QString& text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    void select(const char* name) {
        lang->SelectLanguage(lang->FindLanguage(QString::fromLatin1(name)));
    }
};

} // namespace

class TestTips : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void takeNextTip_data();
    void takeNextTip();
    void panelCyclesAndWraps();
    void fewerTipsAfterLanguageSwitch();
    void showTipsSetting();
    void tipTextIsPlain();
};

void TestTips::takeNextTip_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("nextAfter");
    QTest::newRow("first of five") << 5 << 0 << 0 << 1;
    QTest::newRow("last of five wraps") << 5 << 4 << 4 << 0;
    QTest::newRow("beyond three shows the third") << 3 << 7 << 2 << 0;
    QTest::newRow("one tip") << 1 << 0 << 0 << 0;
    QTest::newRow("no tips keeps the index") << 0 << 3 << -1 << 3;
    QTest::newRow("damaged negative index") << 5 << -4 << 0 << 1;
}

void TestTips::takeNextTip() {
    QFETCH(int, count);
    QFETCH(int, next);
    QFETCH(int, shown);
    QFETCH(int, nextAfter);
    qint32 n = next;
    QCOMPARE(TTipsPanel::TakeNextTip(n, count), shown);
    QCOMPARE(int(n), nextAfter);
}

void TestTips::panelCyclesAndWraps() {
    Fixture f;
    f.config->Params.ShowTips = false;
    f.config->Params.NextTip = 4;
    TTipsPanel panel(*f.config, f.lang.get());
    QCOMPARE(panel.objectName(), QStringLiteral("pnDTip"));
    QCOMPARE(panel.TitleLabel()->text(), QStringLiteral("Did you know ..."));
    QVERIFY(panel.isHidden());

    // "Display Tips and Tricks": visible, stored, and the fifth tip.
    QSignalSpy shown(&panel, &TTipsPanel::tipsShownChanged);
    panel.Toggle();
    QVERIFY(!panel.isHidden());
    QVERIFY(f.config->Params.ShowTips);
    QCOMPARE(panel.TipText(), QStringLiteral("Fifth tip"));
    QCOMPARE(shown.takeFirst().at(0).toBool(), true);

    // "Next >>" wraps to the first and goes on from there.
    Q_EMIT panel.NextLink()->linkActivated(QStringLiteral("next"));
    QCOMPARE(panel.TipText(), QStringLiteral("First tip"));
    Q_EMIT panel.NextLink()->linkActivated(QStringLiteral("next"));
    Q_EMIT panel.NextLink()->linkActivated(QStringLiteral("next"));
    // The language's "#13" is a line break.
    QCOMPARE(panel.TipText(), QStringLiteral("Third tip\non two lines"));
    QCOMPARE(f.config->Params.NextTip, 3);
    QCOMPARE(panel.NextLink()->toolTip(), QStringLiteral("Display the next Tip or Trick"));
}

void TestTips::fewerTipsAfterLanguageSwitch() {
    Fixture f;
    f.config->Params.ShowTips = true;
    f.config->Params.NextTip = 7;
    f.select("Kurz");
    TTipsPanel panel(*f.config); // asks the process's language service
    SetLocalizator(f.lang.get());
    panel.ShowNextTip();
    SetLocalizator(nullptr);
    QCOMPARE(panel.TipText(), QStringLiteral("Drei <b>fett</b>"));
    QCOMPARE(f.config->Params.NextTip, 0);

    // A language without tips shows nothing and keeps the place.
    f.config->Params.NextTip = 2;
    f.select("Leer");
    TTipsPanel empty(*f.config, f.lang.get());
    empty.ShowNextTip();
    QVERIFY(empty.TipText().isEmpty());
    QCOMPARE(f.config->Params.NextTip, 2);
}

void TestTips::showTipsSetting() {
    Fixture f;
    f.config->Params.ShowTips = false;
    f.config->Params.NextTip = 1;
    TTipsPanel panel(*f.config, f.lang.get());

    // Off: no tip is taken, the place stays.
    panel.ShowNextTip();
    QVERIFY(panel.TipText().isEmpty());
    QCOMPARE(f.config->Params.NextTip, 1);

    // ApplyConfig follows the setting without taking a tip.
    f.config->Params.ShowTips = true;
    panel.ApplyConfig();
    QVERIFY(!panel.isHidden());
    QVERIFY(panel.TipsShown());
    QCOMPARE(f.config->Params.NextTip, 1);
    panel.ShowNextTip(); // the start-up's tip
    QCOMPARE(panel.TipText(), QStringLiteral("Second tip"));

    // The close button hides the panel and stores it.
    QSignalSpy shown(&panel, &TTipsPanel::tipsShownChanged);
    QCOMPARE(panel.CloseButton()->toolTip(), QStringLiteral("Close Tip of the day window"));
    panel.CloseButton()->click();
    QVERIFY(panel.isHidden());
    QVERIFY(!f.config->Params.ShowTips);
    QVERIFY(!panel.TipsShown());
    QCOMPARE(shown.count(), 1);

    // Toggling twice: shown with a fresh tip, then hidden without taking one.
    panel.Toggle();
    QCOMPARE(panel.TipText(), QStringLiteral("Third tip\non two lines"));
    panel.Toggle();
    QVERIFY(panel.isHidden());
    QVERIFY(!f.config->Params.ShowTips);
    QCOMPARE(f.config->Params.NextTip, 3);
}

void TestTips::tipTextIsPlain() {
    Fixture f;
    f.select("Kurz");
    f.config->Params.ShowTips = true;
    f.config->Params.NextTip = 2;
    TTipsPanel panel(*f.config, f.lang.get());
    panel.ShowNextTip();
    // A language file is not allowed to bring markup into the window.
    QCOMPARE(panel.TipLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(panel.TipText(), QStringLiteral("Drei <b>fett</b>"));
}

QTEST_MAIN(TestTips)
#include "tst_tips.moc"
