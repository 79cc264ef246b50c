// The real `tessaro` read and operated through the accessibility bus, the way
// a screen reader does: a private D-Bus session with the AT-SPI registry, and
// a pyatspi probe that walks the program's accessible tree, opens its menus
// and presses its buttons.

#include "tst_gui_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

using namespace tessaro;

namespace {

const QString kProbe = QStringLiteral(TESSARO_TEST_SOURCE_DIR "/a11y_probe.py");

// Roles a user operates: each one that shows must say what it is.
const QSet<QString> kOperable{"push button", "toggle button", "check box", "radio button",
                              "menu item",   "page tab",      "combo box", "spin button",
                              "tree",        "tree table",    "table",     "list",
                              "entry",       "slider",        "text"};

} // namespace

class TestA11yBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listsAndTreeReadByName();
    void everyShownControlIsNamed();
    void menusReadByCaption();
    void controlsOperable();
    void barsReadWithCaptionsAndStates();
    // Last: it switches the program to German.
    void readInGerman();

private:
    QJsonObject probe(const QStringList& args, bool* ok = nullptr) const;
    QJsonArray tree() const { return probe({QStringLiteral("tree")}).value("nodes").toArray(); }
    // The menu bar's titles as the bus names them.
    QStringList menuTitles() const;
    // The captions of the items of the menu bar's menu `title`, opened
    // through the bus; empty when it does not open.
    QStringList menuCaptions(const QString& title) const;
    bool showing(const QString& role, const QString& name) const;
    // The showing nodes of `role` in the subtree of the first node of
    // `containerRole` named `container`, and their names.
    QList<QJsonObject> nodesUnder(const QJsonArray& nodes, const QString& containerRole,
                                  const QString& container, const QString& role) const;
    QStringList namesUnder(const QJsonArray& nodes, const QString& containerRole,
                           const QString& container, const QString& role) const;

    QTemporaryDir m_dir;
    std::unique_ptr<test::ProgramFolders> m_home;
    QProcessEnvironment m_env;
    QProcess m_bus;
    QProcess m_tessaro;
};

QJsonObject TestA11yBus::probe(const QStringList& args, bool* ok) const {
    QProcess p;
    p.setProcessEnvironment(m_env);
    // The distribution's interpreter: pyatspi is a Debian package.
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{kProbe} + args);
    const bool done = p.waitForFinished(kGuiWaitMs);
    if (ok)
        *ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        qWarning().noquote() << "probe:" << err;
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QStringList TestA11yBus::namesUnder(const QJsonArray& nodes, const QString& containerRole,
                                    const QString& container, const QString& role) const {
    QStringList out;
    for (const QJsonObject& n : nodesUnder(nodes, containerRole, container, role))
        out << n.value("name").toString();
    return out;
}

QList<QJsonObject> TestA11yBus::nodesUnder(const QJsonArray& nodes, const QString& containerRole,
                                           const QString& container, const QString& role) const {
    QList<QJsonObject> out;
    int depth = -1;
    for (const QJsonValue& v : nodes) {
        const QJsonObject n = v.toObject();
        const int d = n.value("depth").toInt();
        if (depth >= 0 && d <= depth)
            break;
        if (depth < 0) {
            if (n.value("role").toString() == containerRole &&
                n.value("name").toString() == container)
                depth = d;
            continue;
        }
        if (n.value("role").toString() == role &&
            n.value("states").toArray().contains(QStringLiteral("showing")))
            out << n;
    }
    return out;
}

QStringList TestA11yBus::menuTitles() const {
    QStringList menus;
    int barDepth = -1;
    for (const QJsonValue& v : tree()) {
        const QJsonObject n = v.toObject();
        const int depth = n.value("depth").toInt();
        if (n.value("role").toString() == QLatin1String("menu bar")) {
            barDepth = depth;
            continue;
        }
        if (barDepth >= 0 && depth <= barDepth)
            barDepth = -1;
        // The bar's titles, not the items of menus below them.
        if (barDepth >= 0 && depth == barDepth + 1 &&
            n.value("role").toString() == QLatin1String("menu item"))
            menus << n.value("name").toString();
    }
    return menus;
}

QStringList TestA11yBus::menuCaptions(const QString& title) const {
    bool ok = false;
    const QJsonObject answer = probe({QStringLiteral("menu"), title}, &ok);
    if (!ok)
        qWarning().noquote() << QJsonDocument(answer).toJson();
    QStringList out;
    for (const QJsonValue& v : answer.value("items").toArray()) {
        const QJsonObject item = v.toObject();
        if (item.value("role").toString() != QLatin1String("separator"))
            out << item.value("name").toString().section(QLatin1Char('\t'), 0, 0);
    }
    return out;
}

bool TestA11yBus::showing(const QString& role, const QString& name) const {
    for (const QJsonValue& v : tree()) {
        const QJsonObject n = v.toObject();
        if (n.value("role").toString() == role && n.value("name").toString() == name &&
            n.value("states").toArray().contains(QStringLiteral("showing")))
            return true;
    }
    return false;
}

void TestA11yBus::initTestCase() {
    QVERIFY(m_dir.isValid());
    QProcess check;
    check.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), "import pyatspi"});
    QVERIFY2(check.waitForFinished(kGuiWaitMs) && check.exitCode() == 0,
             "python3-pyatspi is needed (scripts/install-deps installs it)");

    // A bus of our own: the AT-SPI bus launcher starts on it when asked for.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(kGuiWaitMs), "dbus-daemon does not start");
    QVERIFY(QTest::qWaitFor([&] { return m_bus.canReadLine(); }, kGuiWaitMs));
    const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(!address.isEmpty());

    m_home = std::make_unique<test::ProgramFolders>(m_dir.filePath(QStringLiteral("home")));
    m_env = m_home->environment();
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    m_env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    m_env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));

    QVERIFY(test::foreignCopy("first a11y clip"));
    m_tessaro.setProcessEnvironment(m_env);
    m_tessaro.start(QStringLiteral(TESSARO_BIN_DIR "/tessaro"), {});
    QVERIFY(m_tessaro.waitForStarted(kGuiWaitMs));
    // On the bus, with its window and the first clip listed.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return namesUnder(tree(), QStringLiteral("tree"), QStringLiteral("Clipboard"),
                              QStringLiteral("table cell"))
                .contains(QStringLiteral("first a11y clip"));
        },
        kGuiWaitMs));
    QVERIFY(test::foreignCopy("second a11y clip\nwith a second line"));
}

void TestA11yBus::cleanupTestCase() {
    if (m_tessaro.state() != QProcess::NotRunning) {
        m_tessaro.terminate();
        if (!m_tessaro.waitForFinished(kGuiWaitMs))
            m_tessaro.kill();
        if (QTest::currentTestFailed())
            qWarning().noquote() << "tessaro said:" << m_tessaro.readAllStandardError();
    }
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished(kGuiWaitMs);
    }
}

// The clip list is named after the collection it shows and reads each clip by
// its thumbnail text; the collections tree reads each collection by name.
void TestA11yBus::listsAndTreeReadByName() {
    QStringList clips;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     clips = namesUnder(tree(), QStringLiteral("tree"), QStringLiteral("Clipboard"),
                                        QStringLiteral("table cell"));
                     return clips.size() >= 2;
                 },
                 kGuiWaitMs),
             qPrintable(clips.join(" | ")));
    QCOMPARE(clips.mid(0, 2), (QStringList{QStringLiteral("second a11y clip with a second line"),
                                           QStringLiteral("first a11y clip")}));

    const QStringList collections =
        namesUnder(tree(), QStringLiteral("tree"), QStringLiteral("Clips collections"),
                   QStringLiteral("table cell"));
    for (const char* name : {"Clipboard", "Collections", "Trash"})
        QVERIFY2(collections.contains(QLatin1String(name)), qPrintable(collections.join(" | ")));
}

void TestA11yBus::everyShownControlIsNamed() {
    QStringList nameless;
    for (const QJsonValue& v : tree()) {
        const QJsonObject n = v.toObject();
        const QString role = n.value("role").toString();
        if (kOperable.contains(role) &&
            n.value("states").toArray().contains(QStringLiteral("showing")) &&
            n.value("name").toString().trimmed().isEmpty())
            nameless << role + QStringLiteral(" at depth ") +
                            QString::number(n.value("depth").toInt());
    }
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));
}

void TestA11yBus::menusReadByCaption() {
    const QStringList menus = menuTitles();
    QVERIFY2(menus.size() >= 4, qPrintable(menus.join(" | ")));
    QStringList all;
    for (const QString& menu : menus) {
        const QStringList captions = menuCaptions(menu);
        QVERIFY2(!captions.isEmpty(), qPrintable(menu));
        for (const QString& caption : captions) {
            QVERIFY2(!caption.trimmed().isEmpty() && caption != QLatin1String("<empty>"),
                     qPrintable(menu));
            all << caption;
        }
    }
    for (const char* caption : {"About ...", "Preferences ..."})
        QVERIFY2(all.contains(QLatin1String(caption)), qPrintable(all.join(" | ")));
}

// A screen reader's user runs a menu command and presses a button: the files
// browser opens from the View menu, and the collections tree's close button
// hides the tree.
void TestA11yBus::controlsOperable() {
    bool ok = false;
    probe(
        {QStringLiteral("choose"), QStringLiteral("View"), QStringLiteral("Display Files Browser")},
        &ok);
    QVERIFY(ok);
    QVERIFY(QTest::qWaitFor(
        [&] { return showing(QStringLiteral("label"), QStringLiteral("Folders")); }, kGuiWaitMs));

    const QString collections = QStringLiteral("Clips collections");
    QVERIFY(showing(QStringLiteral("tree"), collections));
    probe({QStringLiteral("press"), QStringLiteral("push button"),
           QStringLiteral("Hide collections tree")},
          &ok);
    QVERIFY(ok);
    QVERIFY(
        QTest::qWaitFor([&] { return !showing(QStringLiteral("tree"), collections); }, kGuiWaitMs));
}

// A screen reader's user switches the program to Deutsch through the bus and
// reads it in German: the menu bar, menu items by their German captions, the
// collections tree by the collections' German names, the clip list by the
// clips' texts, and a button by its German name.
void TestA11yBus::readInGerman() {
    bool ok = false;
    probe({QStringLiteral("choose"), QStringLiteral("View"), QStringLiteral("Deutsch")}, &ok);
    QVERIFY(ok);
    QStringList titles;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     titles = menuTitles();
                     return titles.contains(QStringLiteral("Ansicht"));
                 },
                 kGuiWaitMs),
             qPrintable(titles.join(" | ")));
    QCOMPARE(titles, (QStringList{"Clip", "Bearbeiten", "Ansicht", "Sammlung", "Hilfe"}));

    const std::pair<const char*, const char*> items[] = {
        {"Clip", "Einstellungen ..."},
        {"Ansicht", "Datei-Browser anzeigen"},
        {"Ansicht", "Sammlungsbaum anzeigen"},
        {"Hilfe", "Über ..."},
    };
    for (const auto& [menu, item] : items) {
        const QStringList captions = menuCaptions(QString::fromUtf8(menu));
        QVERIFY2(captions.contains(QString::fromUtf8(item)),
                 qPrintable(QString::fromUtf8(menu) + ": " + captions.join(" | ")));
    }

    // The tree was hidden before: shown again through its German menu item.
    probe({QStringLiteral("choose"), QStringLiteral("Ansicht"),
           QStringLiteral("Sammlungsbaum anzeigen")},
          &ok);
    QVERIFY(ok);
    const QString collections = QStringLiteral("Clip-Sammlungen");
    QVERIFY(
        QTest::qWaitFor([&] { return showing(QStringLiteral("tree"), collections); }, kGuiWaitMs));
    const QStringList nodes =
        namesUnder(tree(), QStringLiteral("tree"), collections, QStringLiteral("table cell"));
    for (const char* name : {"Zwischenablage", "Sammlungen", "Papierkorb"})
        QVERIFY2(nodes.contains(QString::fromUtf8(name)), qPrintable(nodes.join(" | ")));

    // The clip list is named after the shown collection, in German; its rows
    // are the clips' own texts.
    const QStringList clips =
        namesUnder(tree(), QStringLiteral("tree"), QStringLiteral("Zwischenablage"),
                   QStringLiteral("table cell"));
    QCOMPARE(clips.mid(0, 2), (QStringList{QStringLiteral("second a11y clip with a second line"),
                                           QStringLiteral("first a11y clip")}));

    probe({QStringLiteral("press"), QStringLiteral("push button"),
           QStringLiteral("Sammlungsbaum ausblenden")},
          &ok);
    QVERIFY(ok);
    QVERIFY(
        QTest::qWaitFor([&] { return !showing(QStringLiteral("tree"), collections); }, kGuiWaitMs));
}

namespace {

QStringList statesOf(const QJsonObject& node) {
    QStringList out;
    for (const QJsonValue& v : node.value("states").toArray())
        out << v.toString();
    return out;
}

QString geometry(const QStringList& windows) {
    QString out;
    for (const QString& id : windows) {
        QByteArray g;
        test::xdotool({QStringLiteral("getwindowgeometry"), id}, &g);
        out += QString::fromUtf8(g);
    }
    return out;
}

QString listed(const QList<QJsonObject>& nodes) {
    QStringList out;
    for (const QJsonObject& n : nodes)
        out << n.value("name").toString() + QLatin1Char('[') + statesOf(n).join(QLatin1Char(',')) +
                   QLatin1Char(']');
    return out.join(QStringLiteral(" | "));
}

} // namespace

// The bars as a reader meets them: the main toolbar as a tool bar of that
// name whose buttons read their captions and whether they can be used; a menu
// title that says its menu is open, and menu items that say they are checked;
// the status line's texts; and, with the window made too narrow, the
// toolbar's chevron, whose menu offers the buttons left out.
void TestA11yBus::barsReadWithCaptionsAndStates() {
    const QString toolbar = QStringLiteral("Main toolbar");
    const QList<QJsonObject> buttons =
        nodesUnder(tree(), QStringLiteral("tool bar"), toolbar, QStringLiteral("push button"));
    QStringList names;
    for (const QJsonObject& b : buttons)
        names << b.value("name").toString();
    for (const char* caption : {"Paste fragment", "Copy", "Delete", "Refresh", "Exit"})
        QVERIFY2(names.contains(QLatin1String(caption)), qPrintable(listed(buttons)));
    for (const QJsonObject& b : buttons) {
        const QString name = b.value("name").toString();
        // Exit is always at hand; zooming needs a picture in the viewer.
        if (name == QLatin1String("Exit"))
            QVERIFY2(statesOf(b).contains(QStringLiteral("enabled")), qPrintable(listed(buttons)));
        if (name == QLatin1String("Zoom in"))
            QVERIFY2(!statesOf(b).contains(QStringLiteral("enabled")), qPrintable(listed(buttons)));
    }

    // The View menu, open: its title says so; the frames shown are checked.
    bool ok = false;
    const QJsonObject view = probe({QStringLiteral("menu"), QStringLiteral("View")}, &ok);
    QVERIFY2(ok, QJsonDocument(view).toJson().constData());
    QStringList title;
    for (const QJsonValue& v : view.value("title").toArray())
        title << v.toString();
    QVERIFY2(title.contains(QStringLiteral("expanded")), qPrintable(title.join(QLatin1Char(','))));
    QList<QJsonObject> items;
    for (const QJsonValue& v : view.value("items").toArray())
        items << v.toObject();
    bool browserChecked = false;
    for (const QJsonObject& item : items)
        if (item.value("name").toString().startsWith(QStringLiteral("Display Files Browser")))
            browserChecked = statesOf(item).contains(QStringLiteral("checked"));
    QVERIFY2(browserChecked, qPrintable(listed(items)));
    // Closed again, the title says that too.
    const QList<QJsonObject> titles =
        nodesUnder(tree(), QStringLiteral("menu bar"), QStringLiteral("Main menu"),
                   QStringLiteral("menu item"));
    QVERIFY(!titles.isEmpty());
    for (const QJsonObject& t : titles)
        QVERIFY2(!statesOf(t).contains(QStringLiteral("expanded")), qPrintable(listed(titles)));

    // The status line reads how many clips the list holds.
    const QStringList status =
        namesUnder(tree(), QStringLiteral("status bar"), QString(), QStringLiteral("label"));
    QVERIFY2(status.contains(QStringLiteral("2 clips")), qPrintable(status.join(" | ")));

    // Moved by its grip to the left edge of a window too low for it, the
    // toolbar's chevron is read and opens the rest.
    QByteArray ids;
    QVERIFY(test::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--pid"), QString::number(m_tessaro.processId())},
                          &ids));
    const QStringList windows = QString::fromUtf8(ids).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!windows.isEmpty());
    for (const QString& id : windows)
        QVERIFY(test::xdotool(
            {QStringLiteral("windowsize"), id, QStringLiteral("640"), QStringLiteral("400")}));
    const QJsonObject bar =
        probe({QStringLiteral("extents"), QStringLiteral("tool bar"), toolbar}, &ok);
    QVERIFY2(ok, QJsonDocument(bar).toJson().constData());
    const QJsonObject menuBar = probe(
        {QStringLiteral("extents"), QStringLiteral("menu bar"), QStringLiteral("Main menu")}, &ok);
    QVERIFY2(ok, QJsonDocument(menuBar).toJson().constData());
    const auto at = [](int x, int y) {
        return QStringList{QStringLiteral("mousemove"), QString::number(x), QString::number(y)};
    };
    const int gripX = bar.value("x").toInt() + 4;
    const int gripY = bar.value("y").toInt() + bar.value("height").toInt() / 2;
    const int leftX = menuBar.value("x").toInt() + 6;
    const int leftY = menuBar.value("y").toInt() + 150;
    QVERIFY(test::xdotool(at(gripX, gripY) +
                          QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} +
                          at((gripX + leftX) / 2, (gripY + leftY) / 2) + at(leftX, leftY) +
                          QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
    const QString more = QStringLiteral("More buttons");
    QList<QJsonObject> chevron;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     chevron = nodesUnder(tree(), QStringLiteral("tool bar"), toolbar,
                                          QStringLiteral("push button"));
                     return std::any_of(chevron.begin(), chevron.end(), [&](const QJsonObject& n) {
                         return n.value("name").toString() == more &&
                                statesOf(n).contains(QStringLiteral("enabled"));
                     });
                 },
                 kGuiWaitMs),
             qPrintable(listed(chevron) + geometry(windows)));
    const QJsonObject hidden =
        probe({QStringLiteral("popup"), QStringLiteral("push button"), more}, &ok);
    QVERIFY2(ok, QJsonDocument(hidden).toJson().constData());
    QStringList offered;
    for (const QJsonValue& v : hidden.value("items").toArray())
        offered << v.toObject().value("name").toString().section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(offered.contains(QStringLiteral("Exit")), qPrintable(offered.join(" | ")));
}

TESSARO_GUI_TEST_MAIN(TestA11yBus)
#include "tst_a11y_bus.moc"
