// Help: every context and topic the program hands out lands on a shipped page
// and anchor, every link inside the shipped pages resolves, the help window
// keeps to its folder, and the maker's addresses reach the desktop as set.
#include "customization/cstaction.h"
#include "platform/registry.h"
#include "settings/config.h"
#include "settings/exregistry.h"
#include "shell/ui/about.h"
#include "shell/ui/help.h"
#include "shell/ui/helpsystem.h"
#include "shell/ui/helpwindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace tessaro;

namespace {

// The pages as the build stages them beside the programs.
QString stagedHelp() {
    // The build places the help folder at "<bin>/../share/tessaro/help"; cleanPath folds the "/.."
    // away. The trailing slash is added because every caller appends a bare file name, as in
    // folder + file in checkTarget and stagedHelp() + page.
    return QDir::cleanPath(QStringLiteral(TESSARO_BIN_DIR "/../share/tessaro/help")) +
           QLatin1Char('/');
}

// Returns an empty string when the file cannot be opened. checkTarget treats empty as missing, so
// a page that exists but has no bytes is also reported as missing.
QString readPage(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Matches either an id="…" or a name="…" attribute whose quoted value is exactly the anchor. The
// anchor is escaped, so a dot in it matches only a dot. The \b stops "uid=" from matching, because
// "u" and "i" are both word characters.
bool hasAnchor(const QString& html, const QString& anchor) {
    const QRegularExpression re(
        QStringLiteral("\\b(id|name)=\"%1\"").arg(QRegularExpression::escape(anchor)));
    return re.match(html).hasMatch();
}

// "page.html#anchor": the file exists in the folder and holds the anchor.
QString checkTarget(const QString& folder, const QString& target) {
    // Splits at the first '#'. "collections.html#trash" gives file "collections.html" and anchor
    // "trash". A target without '#' is only checked for being a readable page. The result is empty
    // on success and is otherwise the message that QVERIFY2 prints.
    const qsizetype hash = target.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? target : target.left(hash);
    const QString html = readPage(folder + file);
    if (html.isEmpty())
        return QStringLiteral("missing page %1").arg(file);
    if (hash >= 0 && !hasAnchor(html, target.mid(hash + 1)))
        return QStringLiteral("no anchor %1 in %2").arg(target.mid(hash + 1), file);
    return QString();
}

// Stands in for the desktop opener. It records each address it receives and reports success, so
// tests can compare what would have been opened. The lambda captures this, so each test declares
// its Opened before the object that is given the opener.
struct Opened {
    QStringList addresses;
    TShellOpener opener() {
        return [this](const QString& a) {
            addresses << a;
            return true;
        };
    }
};

} // namespace

// Each private slot is one test case; a slot ending in _data supplies the rows for the test of the
// same name.
class TestHelp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shippedPagesAreStaged();
    void contextsResolve_data();
    void contextsResolve();
    void linksResolve_data();
    void linksResolve();
    void topics_data();
    void topics();
    void windowFollowsLinksInsideItsFolder();
    void helpSystemShowsContexts();
    void contextHelpModeAndF1();
    void makerAddresses_data();
    void makerAddresses();
    void helpActionsOpenTheAddresses();
    void aboutBox();
};

// Both lists are sorted by name, so equal lists mean the same set of pages. The emptiness check
// keeps a wrong source path from passing with two empty lists. Each page's contents are then
// compared as text.
void TestHelp::shippedPagesAreStaged() {
    const QStringList source =
        QDir(QStringLiteral(TESSARO_HELP_SOURCE)).entryList({"*.html"}, QDir::Files, QDir::Name);
    const QStringList staged = QDir(stagedHelp()).entryList({"*.html"}, QDir::Files, QDir::Name);
    QVERIFY(!source.isEmpty());
    QCOMPARE(staged, source);
    for (const QString& page : source)
        QCOMPARE(readPage(stagedHelp() + page),
                 readPage(QStringLiteral(TESSARO_HELP_SOURCE "/") + page));
}

// One row per context entry, named by its number, plus the three named topics. A context that maps
// to no page gives an empty target, which the test rejects before checkTarget can report an
// unhelpful "missing page".
void TestHelp::contextsResolve_data() {
    QTest::addColumn<QString>("target");
    for (const THelpContextEntry& e : HelpContexts())
        QTest::addRow("context %d", e.Context) << HelpPageForContext(e.Context);
    for (const char* topic : {kContentsTopic, kCollectionsTopic, kPreferencesTopic})
        QTest::addRow("%s", topic) << HelpPageForTopic(QString::fromLatin1(topic));
}

void TestHelp::contextsResolve() {
    QFETCH(QString, target);
    QVERIFY(!target.isEmpty());
    const QString problem = checkTarget(stagedHelp(), target);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestHelp::linksResolve_data() {
    QTest::addColumn<QString>("page");
    // One row per staged .html page, named after its file.
    for (const QString& page : QDir(stagedHelp()).entryList({"*.html"}, QDir::Files))
        QTest::newRow(qPrintable(page)) << page;
}

void TestHelp::linksResolve() {
    QFETCH(QString, page);
    const QString html = readPage(stagedHelp() + page);
    QVERIFY(html.contains(QLatin1String("<title>")));
    // Captures only double-quoted href and src values; single-quoted or unquoted attributes are
    // not seen. The expression is static, so it is built once for all rows.
    static const QRegularExpression link(QStringLiteral("\\b(?:href|src)=\"([^\"]*)\""));
    int local = 0;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        QString target = it.next().captured(1);
        const QUrl url(target);
        // Web and mail links are skipped because the window hands them to the desktop. Any other
        // scheme falls through and must resolve as a topic, so an ftp link, for example, fails the
        // test.
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
            url.scheme() == QLatin1String("mailto"))
            continue;
        // A same-page anchor such as "#faq" on "index.html" becomes "index.html#faq", so both the
        // topic check and checkTarget look in the right file.
        if (target.startsWith(QLatin1Char('#')))
            target.prepend(page);
        // What the window would follow, and only that.
        QVERIFY2(!HelpPageForTopic(target).isEmpty(), qPrintable(page + ": " + target));
        // Runs only for links that HelpPageForTopic accepted, so checkTarget sees the same
        // relative name the window would open.
        const QString problem = checkTarget(stagedHelp(), target);
        QVERIFY2(problem.isEmpty(), qPrintable(page + ": " + problem));
        ++local;
    }
    // Every page leads back to the contents at least.
    QVERIFY(local > 0);
}

// An empty expected page means the topic is refused. Accepted forms drop a leading "::src/" or
// "src/", a trailing bare '#' and surrounding blanks. Refused forms are parent references,
// absolute paths, deeper folders, anything with a scheme, names that are not .html, and empty
// input.
void TestHelp::topics_data() {
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("page");
    QTest::newRow("help file form") << "::src/collections.html"
                                    << "collections.html";
    QTest::newRow("without colons") << "src/index.html"
                                    << "index.html";
    QTest::newRow("bare name") << "tray.html"
                               << "tray.html";
    QTest::newRow("with anchor") << "::src/preferences.html#viewer"
                                 << "preferences.html#viewer";
    QTest::newRow("empty anchor") << "index.html#"
                                  << "index.html";
    QTest::newRow("blanks") << "  index.html "
                            << "index.html";
    QTest::newRow("parent folder") << "::src/../LANG/English.NVLanguage"
                                   << "";
    QTest::newRow("dot dot name") << "../index.html"
                                  << "";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "";
    QTest::newRow("sub folder") << "src/sub/index.html"
                                << "";
    QTest::newRow("web") << "https://example.com/index.html"
                         << "";
    QTest::newRow("not a page") << "English.NVLanguage"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestHelp::topics() {
    QFETCH(QString, topic);
    QFETCH(QString, page);
    QCOMPARE(HelpPageForTopic(topic), page);
}

void TestHelp::windowFollowsLinksInsideItsFolder() {
    // Opened is declared before the window, because the window keeps a callback that points into
    // it.
    Opened opened;
    THelpWindow w(stagedHelp(), opened.opener());
    QVERIFY(w.OpenPage(QStringLiteral("index.html")));
    QCOMPARE(w.CurrentPage(), QStringLiteral("index.html"));
    // The contents page carries the window's own name: shown once.
    QCOMPARE(w.windowTitle(), QStringLiteral("Tessaro Help"));

    // A relative link keeps its anchor in CurrentPage. The title gains " - Collections", unlike
    // the contents page, whose title is the window's name alone.
    QVERIFY(w.FollowLink(QUrl(QStringLiteral("collections.html#trash"))));
    QCOMPARE(w.CurrentPage(), QStringLiteral("collections.html#trash"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Tessaro Help - Collections"));
    QVERIFY(w.BackAction()->isEnabled());
    // Back returns to the contents and enables Forward; Forward restores the anchored page.
    // ContentsAction returns to index.html from anywhere in the history.
    w.BackAction()->trigger();
    QCOMPARE(w.CurrentPage(), QStringLiteral("index.html"));
    QVERIFY(w.ForwardAction()->isEnabled());
    w.ForwardAction()->trigger();
    QCOMPARE(w.CurrentPage(), QStringLiteral("collections.html#trash"));
    w.ContentsAction()->trigger();
    QCOMPARE(w.CurrentPage(), QStringLiteral("index.html"));

    // Web and mail go to the desktop; the page stays.
    QVERIFY(w.FollowLink(QUrl(QStringLiteral("https://example.com/x"))));
    QVERIFY(w.FollowLink(QUrl(QStringLiteral("mailto:a@example.com"))));
    QCOMPARE(opened.addresses, QStringList({"https://example.com/x", "mailto:a@example.com"}));
    QCOMPARE(w.CurrentPage(), QStringLiteral("index.html"));

    // Nothing outside the folder, nothing that is not a page.
    for (const char* bad : {"../LANG/English.NVLanguage", "file:///etc/passwd",
                            "ftp://example.com/a.html", "javascript:alert(1)"})
        QVERIFY2(!w.FollowLink(QUrl(QString::fromLatin1(bad))), bad);
    QCOMPARE(w.CurrentPage(), QStringLiteral("index.html"));
    QCOMPARE(opened.addresses.size(), 2);

    // A page that is not installed says so instead of showing nothing.
    QVERIFY(!w.OpenPage(QStringLiteral("nosuchpage.html")));
    QVERIFY(w.CurrentPage().isEmpty());
    QVERIFY(w.Browser()->toPlainText().contains(QLatin1String("nosuchpage.html")));
    // ...and the page shown before comes back when asked for again.
    QVERIFY(w.OpenPage(QStringLiteral("index.html")));
    QCOMPARE(w.CurrentPage(), QStringLiteral("index.html"));
    QVERIFY(w.Browser()->toPlainText().contains(QLatin1String("Getting started")));
}

void TestHelp::helpSystemShowsContexts() {
    Opened opened;
    THelpSystem help(stagedHelp(), TMakerAddresses::Defaults(), opened.opener());
    QSignalSpy shown(&help, &THelpSystem::helpShown);
    // hcNone is refused before any window exists, so a refused context costs no window.
    QVERIFY(!help.ShowContext(hcNone));
    QVERIFY(!help.Window()); // made on first use only

    // The first real context creates the window, shows it and opens the anchor that context maps
    // to. The window has no parent widget.
    QVERIFY(help.ShowContext(hcCollectionProps));
    QVERIFY(help.Window());
    QCOMPARE(help.Window()->CurrentPage(), QStringLiteral("collections.html#properties"));
    QVERIFY(help.Window()->isVisible());
    QVERIFY(!help.Window()->parentWidget()); // a window of its own

    QVERIFY(help.ShowTopic(QString::fromLatin1(kPreferencesTopic)));
    QCOMPARE(help.Window()->CurrentPage(), QStringLiteral("preferences.html"));
    QVERIFY(help.ShowContents());
    QCOMPARE(help.Window()->CurrentPage(), QStringLiteral("index.html"));

    // A number nobody gave out still helps: the contents.
    QVERIFY(help.ShowContext(hcPreview));
    QVERIFY(!help.ShowContext(4242));
    QCOMPARE(help.Window()->CurrentPage(), QStringLiteral("index.html"));
    // Five of the six Show calls above emitted helpShown.
    QCOMPARE(shown.count(), 5);

    // A control without its own context answers with its nearest parent's.
    QWidget dialog;
    // The edit's own context is unset, yet ShowHelpFor finds the context set on the parent widget,
    // so lookup walks up the widget tree.
    auto* edit = new QLineEdit(&dialog);
    THelpSystem::SetHelpContext(&dialog, hcPrefsClipboard);
    QCOMPARE(THelpSystem::HelpContextOf(edit), int(hcNone));
    QVERIFY(help.ShowHelpFor(edit));
    QCOMPARE(help.Window()->CurrentPage(), QStringLiteral("preferences.html#clipboard"));

    // A toolbar button stands for its action's context.
    TCSTAction action(nullptr, QStringLiteral("acTest"));
    action.SetHelpContext(hcTray);
    QToolButton button;
    button.setDefaultAction(&action);
    QCOMPARE(THelpSystem::HelpContextOf(&button), int(hcTray));
}

void TestHelp::contextHelpModeAndF1() {
    Opened opened;
    // The help system is created before the form and dialog exist, and the F1 check below relies
    // on it watching from then on.
    THelpSystem help(stagedHelp(), TMakerAddresses::Defaults(), opened.opener());

    QWidget form;
    auto* withHelp = new QLineEdit(&form);
    auto* without = new QLineEdit(&form);
    THelpSystem::SetHelpContext(withHelp, hcSysShortcuts);
    // The form must be shown and exposed before simulated clicks reach its real widgets.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The click belongs to the mode: the control never sees the press.
    QSignalSpy edited(withHelp, &QLineEdit::cursorPositionChanged);
    // Entering the mode sets the "What's This" override cursor. A click on a control that has a
    // context ends the mode, removes the override cursor and opens that control's page;
    // hcSysShortcuts leads to shortcuts.html with no anchor.
    help.BeginContextHelp();
    QVERIFY(help.InContextHelp());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    QTest::mouseClick(withHelp, Qt::LeftButton);
    QVERIFY(!help.InContextHelp());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(help.Window());
    QCOMPARE(help.Window()->CurrentPage(), QStringLiteral("shortcuts.html"));

    // No context under the mouse: the mode ends quietly; Esc ends it too.
    help.Window()->OpenPage(QStringLiteral("index.html"));
    help.BeginContextHelp();
    QTest::mouseClick(without, Qt::LeftButton);
    QVERIFY(!help.InContextHelp());
    QCOMPARE(help.Window()->CurrentPage(), QStringLiteral("index.html"));
    help.BeginContextHelp();
    QTest::keyClick(without, Qt::Key_Escape);
    QVERIFY(!help.InContextHelp());

    // F1 in a dialog shows the focused control's help (watched from the help
    // system's creation on); outside dialogs it is left to the main window's action.
    QTest::keyClick(withHelp, Qt::Key_F1);
    QCOMPARE(help.Window()->CurrentPage(), QStringLiteral("index.html"));

    // The context is set on the dialog, not on the line edit. F1 on the focused edit resolves
    // through its parent to the dialog's page.
    QDialog dialog;
    THelpSystem::SetHelpContext(&dialog, hcCollectionProps);
    auto* name = new QLineEdit(&dialog);
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_F1);
    QCOMPARE(help.Window()->CurrentPage(), QStringLiteral("collections.html#properties"));
}

void TestHelp::makerAddresses_data() {
    // The three stored values line up by index with the value names written in makerAddresses.
    QTest::addColumn<QStringList>("stored"); // web, mail, support; empty = not written
    QTest::addColumn<QStringList>("expected");
    const TMakerAddresses d = TMakerAddresses::Defaults();
    QTest::newRow("nothing stored")
        << QStringList{"", "", ""} << QStringList{d.WebSite, d.Feedback, d.Support};
    QTest::newRow("all stored") << QStringList{"https://tessaro.example.org/",
                                               "mailto:dev@example.org",
                                               "https://tessaro.example.org/help"}
                                << QStringList{"https://tessaro.example.org/",
                                               "mailto:dev@example.org",
                                               "https://tessaro.example.org/help"};
    QTest::newRow("bare mail address gets its scheme")
        << QStringList{"", "dev@example.org", ""}
        << QStringList{d.WebSite, "mailto:dev@example.org", d.Support};
    QTest::newRow("blank value keeps the default")
        << QStringList{"   ", "", ""} << QStringList{d.WebSite, d.Feedback, d.Support};
}

void TestHelp::makerAddresses() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    // The store is created empty for each row, so values from one row never reach the next.
    platform::Registry store;
    TExRegistry reg(store);
    // Opens the product key with creation allowed; it would fail only if the key could not be
    // created.
    QVERIFY(reg.OpenKey(QLatin1Char('\\') + TConfig::ProductKey, true));
    const char* names[] = {"WebSite", "FeedbackMail", "SupportPage"};
    for (int i = 0; i < 3; ++i)
        if (!stored[i].isEmpty())
            reg.WriteString(QLatin1String(names[i]), stored[i]);
    // The key is closed before Read, so Read must open the key itself.
    reg.CloseKey();
    const TMakerAddresses a = TMakerAddresses::Read(reg);
    QCOMPARE((QStringList{a.WebSite, a.Feedback, a.Support}), expected);
    // Read leaves no key open afterwards.
    QVERIFY(!reg.HasCurrentKey());
}

void TestHelp::helpActionsOpenTheAddresses() {
    Opened opened;
    const TMakerAddresses a{QStringLiteral("https://w.example/"),
                            QStringLiteral("mailto:f@example.org"),
                            QStringLiteral("https://s.example/")};
    THelpSystem help(stagedHelp(), a, opened.opener());
    QVERIFY(help.OpenWebSite());
    QVERIFY(help.SendFeedback());
    QVERIFY(help.OpenSupport());
    QCOMPARE(opened.addresses, QStringList({a.WebSite, a.Feedback, a.Support}));

    // No browser on the desktop: the caller hears of it, and so does the user.
    QStringList boxes;
    // The failed open shows a modal box and blocks until it closes. This timer starts before the
    // call and polls every 20 ms. It records the box's title and label text, then rejects the box
    // so the call can return.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            QString text;
            for (const QLabel* label : box->findChildren<QLabel*>())
                text += label->text();
            boxes << box->windowTitle() + QStringLiteral(": ") + text;
            box->reject();
        }
    });
    closer.start(20);
    // This opener always reports failure. OpenWebSite must then return false and show exactly one
    // box naming the address.
    THelpSystem refused(stagedHelp(), a, [](const QString&) { return false; });
    QVERIFY(!refused.OpenWebSite());
    closer.stop();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].startsWith(QLatin1String("Tessaro: No program could be started")) &&
                 boxes[0].contains(a.WebSite),
             qPrintable(boxes[0]));
    // With no addresses at all, OpenSupport fails without calling the opener, so the count stays
    // at the three from above.
    THelpSystem nowhere(stagedHelp(), TMakerAddresses{}, opened.opener());
    QVERIFY(!nowhere.OpenSupport());
    QCOMPARE(opened.addresses.size(), 3);
}

void TestHelp::aboutBox() {
    Opened opened;
    const TMakerAddresses a = TMakerAddresses::Defaults();
    TAboutBox box(a, opened.opener());
    QCOMPARE(box.windowTitle(), QStringLiteral("About Tessaro"));
    QVERIFY(box.ProductLabel()->text().contains(QLatin1String("Tessaro")));
    QCOMPARE(box.VersionLabel()->text(), QStringLiteral("Version " TESSARO_VERSION));
    QVERIFY(box.SystemLabel()->text().contains(QLatin1String("Qt " QT_VERSION_STR)));
    // This machine says how much memory is available; a system that does not
    // leaves the line out.
    QVERIFY(box.SystemLabel()->text().contains(QLatin1String("Available memory: ")));
    // 3LL << 30 is 3,221,225,472, which is shown with " MB". A value of -1 leaves the memory line
    // out entirely.
    QVERIFY(TAboutBox::SystemText(3LL << 30).contains(QLatin1String(" MB")));
    QVERIFY(!TAboutBox::SystemText(-1).contains(QLatin1String("Available memory")));
    const QString links = box.LinksLabel()->text();
    QVERIFY(links.contains(a.WebSite));
    // The label does not open links itself. Emitting linkActivated by hand checks that clicks go
    // through the given opener.
    QVERIFY(!box.LinksLabel()->openExternalLinks());
    Q_EMIT box.LinksLabel()->linkActivated(a.WebSite);
    QCOMPARE(opened.addresses, QStringList{a.WebSite});
}

// QTEST_MAIN builds a full QApplication, which the widgets, modal boxes and cursors here need.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
