// Toolbars and the status line in the registry and in toolbar files.
#include "customization/cstactionlist.h"
#include "customization/cstpersistence.h"
#include "customization/cststore_p.h"

namespace tessaro {

using namespace cststore;

namespace {

// For a bar, a packed TToolbarRecord; for the status line, two bytes: the style, then a visibility
// byte.
const QString kParams = QStringLiteral("Params");
const QString kCaption = QStringLiteral("Caption");
const QString kHost = QStringLiteral("Host");
// Subkey under a bar's or the status line's registry key that holds its entries.
const QString kButtons = QStringLiteral("Buttons");
// Entry count name, both in files and in the status line's registry key; a bar's registry Buttons
// key uses "Count" instead.
const QString kBtnCount = QStringLiteral("BtnCount");
// File section listing the stored bars' names under the values "0", "1", … in order.
const QString kToolbars = QStringLiteral("Toolbars");

// One bar as read, not yet applied, so a failed read changes no bar.
struct StoredToolbar {
    QString name;
    std::optional<TToolbarRecord> record; // none: the registry record did not read
    QString caption;
    QString host;
    // Tells "no entries stored" apart from an empty list. Without stored entries, the registry
    // load leaves a bar's items alone and the file load turns customizing off for the bar.
    bool hasButtons = false;
    QList<TStoredItem> items;
};

struct StoredStatusLine {
    // asIcon is the fallback when no style byte was stored.
    quint8 style = asIcon;
    bool visible = false;
    QList<TStoredItem> items;
};

// Only bars flagged ctoStoreInReg and attached to an action list are saved. A registry load also
// skips an existing bar of that name that is not storable.
bool storable(const TCSTToolbar* bar) {
    return bar && bar->HasOption(ctoStoreInReg) && bar->CSTActionList();
}

// A host is kept only if the form has a TCSTDock child of that name. A host naming a dock that
// does not exist becomes "".
QString dockName(QObject* form, const QString& host) {
    if (!form || host.isEmpty())
        return {};
    return form->findChild<TCSTDock*>(host) ? host : QString();
}

// `keep`: names (lower case) of user toolbars a file names without giving
// their section; they stay as they are rather than vanish.
void destroyUserToolbars(TCSTToolbarItemList& bars, const QSet<QString>& keep = {}) {
    // Collected first and deleted afterwards, because Delete shifts the indices this loop walks.
    QList<TCSTToolbar*> doomed;
    for (int i = 0; i < bars.Count(); ++i) {
        TCSTToolbar* bar = bars.Items(i).Toolbar;
        if (bar && bar->HasOption(ctoCustomizeable) && !bar->HasOption(ctoPermanent) &&
            !keep.contains(bar->objectName().toLower()))
            doomed.append(bar);
    }
    for (TCSTToolbar* bar : doomed) {
        // Removed from the list before the object is destroyed, so the list never holds a dangling
        // pointer.
        bars.Delete(bars.IndexOf(bar));
        delete bar;
    }
}

// A bar made for a stored name gets no ctoPermanent flag, so the next destroyUserToolbars call may
// remove it again.
TCSTToolbar* newUserToolbar(const QString& name, QObject* form, TCSTActionList& list) {
    auto* bar = new TCSTToolbar(name, form);
    bar->SetCSTActionList(&list);
    bar->SetOptions(ctoBit(ctoCustomizeable) | ctoBit(ctoStoreInReg) | ctoBit(ctoCanChangeProps));
    return bar;
}

// A name that would address another key or section than its own.
bool badComponentName(const QString& name) {
    // Example: "a\b" would open a subkey below the bar's own key, and "x]" would end an INI
    // section header early; so would an empty name or one over 255 characters.
    return name.isEmpty() || name.size() > 255 || name.contains(QLatin1Char('\\')) ||
           name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']'));
}

void applyStatusLine(TCSTPanel& panel, const StoredStatusLine& s, TCSTActionList& list) {
    // A stored style above asBoth falls back to asIcon.
    panel.SetDefStyle(s.style <= asBoth ? TCSTActionStyle(s.style) : asIcon);
    panel.Visible = s.visible;
    ApplyStored(*panel.ItemList(), s.items, list, Surface::StatusLine, &panel, false);
    panel.RebuildControls();
}

} // namespace

// ---- Registry ----

void TCSTPersistence::SaveToolbarsToRegistry() {
    // Writes two stores: each storable bar under RegKeyToolbars, and then the status line under
    // RegKeyStatusLine.
    RegStore reg(m_reg.Registry());
    if (!m_list.RegKeyToolbars.isEmpty()) {
        // The key is removed and created again, so only the bars written below have subkeys when
        // the registry is next read.
        reg.remove(m_list.RegKeyToolbars);
        reg.reg().createKey(platform::RegRoot::CurrentUser, m_list.RegKeyToolbars);
        TCSTToolbarItemList& bars = ToolbarsOf(m_list);
        for (int i = 0; i < bars.Count(); ++i) {
            TCSTToolbar* bar = bars.Items(i).Toolbar;
            if (!storable(bar))
                continue;
            const QString key = KeyPath(m_list.RegKeyToolbars, bar->objectName());
            reg.recreate(key);
            reg.setBin(key, kParams, bar->Record().pack());
            reg.setStr(key, kCaption, bar->Caption());
            reg.setStr(key, kHost, bar->Host());
            // Entries are written only for customizeable bars. The others get no Buttons subkey,
            // so loading leaves their items as they are.
            if (bar->HasOption(ctoCustomizeable)) {
                int n = 0;
                WriteRegItems(reg, key + QLatin1Char('\\') + kButtons,
                              StoredFrom(*bar->ItemList(), Surface::Toolbar),
                              QStringLiteral("Count"), n);
            }
        }
    }
    TCSTPanel* panel = StatusLineOf(m_list);
    if (!panel || m_list.RegKeyStatusLine.isEmpty())
        return;
    const QString key = m_list.RegKeyStatusLine;
    reg.recreate(key);
    // Byte 0 holds the style; byte 1 is 0xFF for visible and 0 for hidden. The loaders treat any
    // nonzero byte as visible.
    QByteArray params(2, '\0');
    params[0] = char(panel->DefStyle());
    params[1] = char(panel->Visible ? 0xFF : 0);
    reg.setBin(key, kParams, params);
    const QList<TStoredItem> items = StoredFrom(*panel->ItemList(), Surface::StatusLine);
    // A count, then one string per entry named "0" … "n-1"; only each entry's Text is kept.
    reg.setInt(key, kBtnCount, int(items.size()));
    const QString buttons = key + QLatin1Char('\\') + kButtons;
    reg.reg().createKey(platform::RegRoot::CurrentUser, buttons);
    for (qsizetype i = 0; i < items.size(); ++i)
        reg.setStr(buttons, QString::number(i), items[i].Text);
}

void TCSTPersistence::LoadToolbarsFromRegistry() {
    // Without a form no bar can be created, so nothing is read at all.
    QObject* owner = form();
    if (!owner)
        return;
    RegStore reg(m_reg.Registry());
    TCSTToolbarItemList& bars = ToolbarsOf(m_list);

    // Everything is read before anything changes: a registry error leaves the bars.
    const bool haveKey = !m_list.RegKeyToolbars.isEmpty() && reg.exists(m_list.RegKeyToolbars);
    QList<StoredToolbar> stored;
    if (haveKey) {
        // One subkey per bar. A bad name is skipped without notice here, whereas a file import
        // reports it as damage.
        for (const QString& name : reg.subKeys(m_list.RegKeyToolbars)) {
            if (badComponentName(name))
                continue;
            const QString key = KeyPath(m_list.RegKeyToolbars, name);
            StoredToolbar s;
            s.name = name;
            const std::optional<QByteArray> params = reg.binaryIfAny(key, kParams);
            // A Params value of any other size leaves `record` empty, and a fallback record is
            // built when applying.
            if (params && params->size() == TToolbarRecord::Size)
                s.record = TToolbarRecord::unpack(*params);
            s.caption = reg.str(key, kCaption);
            s.host = reg.str(key, kHost);
            const QString buttons = key + QLatin1Char('\\') + kButtons;
            if (reg.exists(buttons)) {
                s.hasButtons = true;
                s.items = ReadRegItems(reg, buttons, QStringLiteral("Count"), 0);
            }
            stored.append(s);
        }
    }
    TCSTPanel* panel = StatusLineOf(m_list);
    std::optional<StoredStatusLine> status;
    const QString statusKey = m_list.RegKeyStatusLine;
    if (panel && !statusKey.isEmpty() && reg.exists(statusKey)) {
        StoredStatusLine s;
        const QByteArray params = reg.binary(statusKey, kParams);
        // Missing bytes default to asIcon and hidden.
        s.style = params.size() > 0 ? quint8(params[0]) : quint8(asIcon);
        s.visible = params.size() > 1 && params[1] != 0;
        const int count = reg.integer(statusKey, kBtnCount);
        const QString buttons = statusKey + QLatin1Char('\\') + kButtons;
        // The count is capped at MaxEntries, and a zero or negative count gives no entries.
        for (int i = 0; i < std::min(count, MaxEntries); ++i) {
            TStoredItem item;
            item.Text = reg.str(buttons, QString::number(i));
            s.items.append(item);
        }
        status = s;
    }

    // User bars are destroyed only when the toolbar key exists; those stored are then created
    // again from their records.
    if (haveKey) {
        destroyUserToolbars(bars);
        for (const StoredToolbar& s : stored) {
            TCSTToolbar* bar = bars.FindToolbar(s.name);
            const bool created = !bar;
            if (created)
                bar = newUserToolbar(s.name, owner, m_list);
            else if (!storable(bar))
                continue;
            TToolbarRecord r;
            if (s.record) {
                r = *s.record;
            } else {
                // Fallback record. Example: a RowSize of 24 gives a 200×24 docked and floating
                // extent, floating at (150, 200), keeping the bar's own FullSize and options.
                const int row = bar->RowSize;
                r.FloatingExtent = r.DockedExtent = QSize(200, row);
                r.FloatingPos = QPoint(150, 200);
                r.RowSize = row;
                r.FullSize = bar->FullSize;
                r.Options = bar->Options();
            }
            bar->ApplyRecord(r, true);
            bar->SetCaption(s.caption);
            bar->SetHost(dockName(owner, s.host));
            if (bar->HasOption(ctoCustomizeable) && s.hasButtons)
                ApplyStored(*bar->ItemList(), s.items, m_list, Surface::Toolbar);
            bar->RebuildControls();
            // A new bar joins the list only after it is fully set up.
            if (created)
                bars.Add(bar);
        }
    }
    // The status line is applied last, after every bar.
    if (status)
        applyStatusLine(*panel, *status, m_list);
}

// ---- Files ----

void TCSTPersistence::SaveToolbarsToFile(const QString& fileName) {
    auto ini =
        StartExport(fileName, ownExtension(fileName, m_list.ToolbarsFileExt), FileKind::Toolbars);
    TCSTToolbarItemList& bars = ToolbarsOf(m_list);
    // Bar names in save order. They go to the Toolbars section after the bar sections are written.
    QStringList names;
    for (int i = 0; i < bars.Count(); ++i) {
        TCSTToolbar* bar = bars.Items(i).Toolbar;
        if (!storable(bar))
            continue;
        const QString section = bar->objectName();
        names.append(section);
        ini->EraseSection(section);
        const QByteArray record = bar->Record().pack();
        ini->WriteBinaryData(section, kParams, record.constData(), int(record.size()));
        ini->WriteString(section, kCaption, bar->Caption());
        ini->WriteString(section, kHost, bar->Host());
        // Non-customizeable bars get no BtnCount value.
        if (bar->HasOption(ctoCustomizeable)) {
            int n = 0;
            WriteIniItems(*ini, section, section, StoredFrom(*bar->ItemList(), Surface::Toolbar),
                          kBtnCount, n);
        }
    }
    ini->EraseSection(kToolbars);
    // Numbered "0" … "n-1". The loader stops at the first missing number or at MaxEntries.
    for (qsizetype i = 0; i < names.size(); ++i)
        ini->WriteString(kToolbars, QString::number(i), names[i]);
    // The status line's section is named after the panel's objectName.
    if (TCSTPanel* panel = StatusLineOf(m_list)) {
        const QString section = panel->objectName();
        ini->EraseSection(section);
        const char params[2] = {char(panel->DefStyle()), char(panel->Visible ? 0xFF : 0)};
        ini->WriteBinaryData(section, kParams, params, 2);
        int n = 0;
        WriteIniItems(*ini, section, section, StoredFrom(*panel->ItemList(), Surface::StatusLine),
                      kBtnCount, n);
    }
    FinishExport(*ini, fileName);
}

void TCSTPersistence::LoadToolbarsFromFile(const QString& fileName) {
    QObject* owner = form();
    if (!owner)
        return;
    auto ini = ReadExport(fileName, FileKind::Toolbars);
    // Without the list of toolbars the file says nothing about them (it may
    // hold only a status line, or another kind altogether): the toolbars,
    // the user's own among them, stay as they are.
    const bool hasToolbars = ini->SectionExists(kToolbars);

    QList<StoredToolbar> stored;
    QSet<QString> skipped;
    int budget = MaxTotalEntries;
    // Reads names until the first empty one, or until MaxEntries names have been read.
    for (int i = 0; hasToolbars && i < MaxEntries; ++i) {
        const QString name = ini->ReadString(kToolbars, QString::number(i));
        if (name.isEmpty())
            break;
        // Unlike the registry load, a bad name in a file is reported as damage to the file.
        if (badComponentName(name))
            Damaged(fileName, QStringLiteral("\"%1\" cannot name a toolbar").arg(name));
        // A name without its section is skipped: loading it would apply an
        // all-zero record (an invisible bar of no size) to it.
        if (!ini->SectionExists(name)) {
            qWarning("%s: the toolbar section [%s] is missing; that toolbar is left as it is",
                     qPrintable(fileName), qPrintable(name));
            // Kept in lower case and passed to destroyUserToolbars, so a user bar of this name
            // survives.
            skipped.insert(name.toLower());
            continue;
        }
        StoredToolbar s;
        s.name = name;
        s.record =
            TToolbarRecord::unpack(IniBinary(*ini, fileName, name, kParams, TToolbarRecord::Size)
                                       .value_or(QByteArray(TToolbarRecord::Size, '\0')));
        s.caption = ini->ReadString(name, kCaption);
        s.host = ini->ReadString(name, kHost);
        // Entries are read only when a BtnCount value is present; that presence is what hasButtons
        // records.
        s.hasButtons = ini->ValueExists(name, kBtnCount);
        if (s.hasButtons) {
            // Each bar's visiting set starts with its own section, while `budget` is shared with
            // the status line's read.
            QSet<QString> visiting{name.toLower()};
            s.items = ReadIniItems(*ini, fileName, name, kBtnCount, 0, visiting, budget);
        }
        stored.append(s);
    }
    TCSTPanel* panel = StatusLineOf(m_list);
    std::optional<StoredStatusLine> status;
    if (panel && ini->SectionExists(panel->objectName())) {
        const QString section = panel->objectName();
        StoredStatusLine s;
        const QByteArray params =
            IniBinary(*ini, fileName, section, kParams, 2).value_or(QByteArray(2, '\0'));
        s.style = quint8(params[0]);
        s.visible = params[1] != 0;
        if (ini->ValueExists(section, kBtnCount)) {
            QSet<QString> visiting{section.toLower()};
            s.items = ReadIniItems(*ini, fileName, section, kBtnCount, 0, visiting, budget);
        }
        status = s;
    }

    TCSTToolbarItemList& bars = ToolbarsOf(m_list);
    // While customizing, an existing bar ends customization before it changes and begins it again
    // afterwards. A bar created here only gets the BeginCustomization call.
    const bool customizing = m_list.IsCustomizing();
    if (hasToolbars)
        destroyUserToolbars(bars, skipped);
    for (const StoredToolbar& s : stored) {
        TCSTToolbar* bar = bars.FindToolbar(s.name);
        if (!bar) {
            bar = newUserToolbar(s.name, owner, m_list);
            bars.Add(bar);
        } else if (customizing) {
            bar->EndCustomization();
        }
        bar->ApplyRecord(*s.record, false);
        bar->SetCaption(s.caption);
        bar->SetHost(dockName(owner, s.host));
        if (bar->HasOption(ctoCustomizeable)) {
            // A customizeable bar whose section has no BtnCount loses ctoCustomizeable, so a later
            // save writes no entries for it either.
            if (!s.hasButtons)
                bar->SetOptions(bar->Options() & ~ctoBit(ctoCustomizeable));
            else
                ApplyStored(*bar->ItemList(), s.items, m_list, Surface::Toolbar, nullptr, true);
        }
        bar->RebuildControls();
        if (customizing)
            bar->BeginCustomization();
    }
    if (status)
        applyStatusLine(*panel, *status, m_list);
}

} // namespace tessaro
