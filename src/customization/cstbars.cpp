/*
 * Implements the bar objects of the framework. Context menus, toolbars and a panel each own a
 * TCSTItemList, and menus and toolbars also own a hidden sub-menu action. A toolbar's layout can
 * be packed into a fixed-size little-endian byte record and read back. During customization, a
 * toolbar keeps a snapshot of its layout that it reports, updates and may restore. The action list
 * lazily gets two collections of menus and toolbars, which drop an entry when its object is
 * destroyed. Helpers create a uniquely named, hidden user toolbar and delete non-permanent ones.
 */
#include "customization/cstbars.h"

#include "customization/cstactionlist.h"

#include <QtEndian>

namespace tessaro {

namespace {

TCSTAction* makeSubMenuAction(QObject* owner) {
    // Not in any list: nobody finds it by name, stores it or dispatches to it.
    auto* action = new TCSTAction(nullptr, QStringLiteral("SubMenuAction"));
    // Parented to the owner, so it is deleted together with the menu or toolbar.
    action->setParent(owner);
    return action;
}

void put32(QByteArray& b, int offset, quint32 v) {
    // Little-endian regardless of host, so stored records read the same on any machine.
    qToLittleEndian<quint32>(v, b.data() + offset);
}
quint32 get32(const QByteArray& b, int offset) {
    return qFromLittleEndian<quint32>(b.constData() + offset);
}

} // namespace

// ---- TCSTContextMenu ----

TCSTContextMenu::TCSTContextMenu(const QString& name, QObject* parent)
    : QObject(parent), m_subMenuAction(makeSubMenuAction(this)),
      m_items(std::make_unique<TCSTItemList>(this)) {
    setObjectName(name);
}

TCSTContextMenu::~TCSTContextMenu() {
    // Entries unlink from the actions before the sub-menu action dies with us.
    m_items.reset();
}

void TCSTContextMenu::SetDefStyle(TCSTActionStyle style) {
    if (style != m_defStyle) {
        m_defStyle = style;
        // Only a real change clears m_built. Setting the same style keeps the current state.
        m_built = false;
    }
}

// ---- TToolbarRecord ----

QByteArray TToolbarRecord::pack() const {
    // Zero-filled, so any byte not written below stays 0. Booleans are written as 0xFF or 0.
    QByteArray b(Size, '\0');
    put32(b, 0, dwParams);
    put32(b, 4, quint32(FloatingExtent.width()));
    put32(b, 8, quint32(FloatingExtent.height()));
    put32(b, 12, quint32(DockedExtent.width()));
    put32(b, 16, quint32(DockedExtent.height()));
    b[20] = char(Visible ? 0xFF : 0);
    put32(b, 21, quint32(FloatingPos.x()));
    put32(b, 25, quint32(FloatingPos.y()));
    put32(b, 32, quint32(DockPos));
    // Only the low byte is kept, so a DockRow of 300 is stored as 44. DefStyle and Options are
    // likewise cut to one byte each.
    b[36] = char(DockRow & 0xFF);
    put32(b, 40, quint32(RowSize));
    b[44] = char(FullSize ? 0xFF : 0);
    b[45] = char(DefStyle);
    b[46] = char(Options);
    return b;
}

TToolbarRecord TToolbarRecord::unpack(const QByteArray& bytes) {
    // Short input is padded with zeros and long input is cut to Size. Empty bytes therefore give
    // all-zero fields, Visible false and DefStyle 0. Negative values survive the round trip: a
    // width of -1 packs as 0xFFFFFFFF and reads back as -1.
    QByteArray b = bytes.left(Size);
    b.resize(Size, '\0');
    TToolbarRecord r;
    r.dwParams = get32(b, 0);
    r.FloatingExtent = QSize(int(get32(b, 4)), int(get32(b, 8)));
    r.DockedExtent = QSize(int(get32(b, 12)), int(get32(b, 16)));
    // Any nonzero byte reads as true, not only 0xFF.
    r.Visible = b[20] != 0;
    r.FloatingPos = QPoint(int(get32(b, 21)), int(get32(b, 25)));
    r.DockPos = int(get32(b, 32));
    r.DockRow = quint8(b[36]);
    r.RowSize = int(get32(b, 40));
    r.FullSize = b[44] != 0;
    r.DefStyle = quint8(b[45]);
    r.Options = quint8(b[46]);
    return r;
}

// ---- TCSTToolbar ----

TCSTToolbar::TCSTToolbar(const QString& name, QObject* parent)
    : QObject(parent), m_subMenuAction(makeSubMenuAction(this)),
      m_items(std::make_unique<TCSTItemList>(this)) {
    setObjectName(name);
}

TCSTToolbar::~TCSTToolbar() {
    m_items.reset();
}

void TCSTToolbar::BeginCustomization() {
    // Only the first call takes a snapshot. Repeated calls keep the original one.
    if (!m_saved)
        m_saved = Layout{FloatingExtent, DockedExtent, DockPos};
}

void TCSTToolbar::EndCustomization(bool restoreLayout) {
    if (restoreLayout && m_saved) {
        FloatingExtent = m_saved->floating;
        DockedExtent = m_saved->docked;
        // DockPos is restored only when m_host is not empty and the snapshot holds a real position
        // rather than -1. The snapshot is dropped whether or not anything was restored.
        if (!m_host.isEmpty() && m_saved->dockPos != -1)
            DockPos = m_saved->dockPos;
    }
    m_saved.reset();
}

TToolbarRecord TCSTToolbar::Record() const {
    TToolbarRecord r;
    r.dwParams = dwParams;
    // While a snapshot exists, extents and DockPos come from it rather than from the live values.
    r.FloatingExtent = m_saved ? m_saved->floating : FloatingExtent;
    r.DockedExtent = m_saved ? m_saved->docked : DockedExtent;
    r.Visible = Visible;
    r.FloatingPos = FloatingPos;
    r.DockPos = m_saved ? m_saved->dockPos : DockPos;
    r.DockRow = DockRow;
    r.RowSize = RowSize;
    r.FullSize = FullSize;
    r.DefStyle = quint8(m_defStyle);
    r.Options = m_options;
    return r;
}

void TCSTToolbar::ApplyRecord(const TToolbarRecord& r, bool withOptions) {
    // Refreshing the snapshot makes a later restoring EndCustomization return to this record's
    // layout.
    if (m_saved)
        *m_saved = Layout{r.FloatingExtent, r.DockedExtent, r.DockPos};
    FullSize = r.FullSize;
    dwParams = r.dwParams;
    FloatingExtent = r.FloatingExtent;
    DockedExtent = r.DockedExtent;
    Visible = r.Visible;
    FloatingPos = r.FloatingPos;
    DockPos = r.DockPos;
    DockRow = r.DockRow;
    RowSize = r.RowSize;
    // An ordinal from a newer or damaged store falls back to the toolbar default.
    m_defStyle = r.DefStyle <= asBoth ? TCSTActionStyle(r.DefStyle) : asIcon;
    if (withOptions)
        m_options = r.Options;
}

// ---- TCSTPanel ----

TCSTPanel::TCSTPanel(const QString& name, QObject* parent)
    : QObject(parent), m_items(std::make_unique<TCSTItemList>(this)) {
    setObjectName(name);
}

TCSTPanel::~TCSTPanel() {
    m_items.reset();
}

bool TCSTPanel::Accepts(const TCSTAction* action) const {
    // A null action is never accepted.
    return action && action->Options().Has(StatusLine ? aoCanBeOnStatusLine : aoCanBeOnToolbar);
}

// ---- Collections of the action list ----

TCSTCtxMenuItem& TCSTCtxMenuItemList::Add(const QString& menuName, TCSTContextMenu* menu) {
    // The returned reference points into m_items, so a later Add or Delete may invalidate it.
    m_items.append(TCSTCtxMenuItem{menuName, menu});
    if (menu) {
        menu->SetCSTActionList(m_list);
        connect(menu, &QObject::destroyed, this, &TCSTCtxMenuItemList::forget);
    }
    return m_items.last();
}

void TCSTCtxMenuItemList::Delete(int index) {
    // Out-of-range indexes are ignored, including the -1 that IndexOf gives for an unknown
    // toolbar.
    if (index >= 0 && index < Count())
        m_items.removeAt(index);
}

void TCSTCtxMenuItemList::forget(QObject* menu) {
    // The test accepts a cleared guard as well as an equal pointer, so the entry is found whether
    // or not the guard was already reset when destroyed() arrives. Only the first match is
    // removed.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].Menu.isNull() || m_items[i].Menu == menu) {
            m_items.removeAt(i);
            return;
        }
}

TCSTToolbarItem& TCSTToolbarItemList::Add(TCSTToolbar* toolbar) {
    m_items.append(TCSTToolbarItem{toolbar});
    if (toolbar) {
        toolbar->SetCSTActionList(m_list);
        connect(toolbar, &QObject::destroyed, this, &TCSTToolbarItemList::forget);
    }
    return m_items.last();
}

void TCSTToolbarItemList::Delete(int index) {
    if (index >= 0 && index < Count())
        m_items.removeAt(index);
}

TCSTToolbar* TCSTToolbarItemList::FindToolbar(const QString& name) const {
    for (const TCSTToolbarItem& item : m_items)
        if (item.Toolbar && item.Toolbar->objectName() == name)
            return item.Toolbar;
    return nullptr;
}

int TCSTToolbarItemList::IndexOf(const TCSTToolbar* toolbar) const {
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].Toolbar == toolbar)
            return int(i);
    return -1;
}

void TCSTToolbarItemList::forget(QObject* toolbar) {
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].Toolbar.isNull() || m_items[i].Toolbar == toolbar) {
            m_items.removeAt(i);
            return;
        }
}

TCSTCtxMenuItemList& ContextMenusOf(TCSTActionList& list) {
    // Created on first use and handed to the list, which then owns it. Any other object the list
    // held is replaced and deleted.
    if (auto* menus = qobject_cast<TCSTCtxMenuItemList*>(list.ContextMenus()))
        return *menus;
    auto menus = std::make_unique<TCSTCtxMenuItemList>(&list);
    auto* raw = menus.get();
    list.SetContextMenus(std::move(menus));
    return *raw;
}

TCSTToolbarItemList& ToolbarsOf(TCSTActionList& list) {
    if (auto* bars = qobject_cast<TCSTToolbarItemList*>(list.Toolbars()))
        return *bars;
    auto bars = std::make_unique<TCSTToolbarItemList>(&list);
    auto* raw = bars.get();
    list.SetToolbars(std::move(bars));
    return *raw;
}

TCSTPanel* StatusLineOf(const TCSTActionList& list) {
    // nullptr when the status line is not a TCSTPanel.
    return qobject_cast<TCSTPanel*>(list.StatusLine());
}

TCSTToolbar* NewUserToolbar(QObject* form, TCSTActionList& list, const QString& caption) {
    QString name;
    // Tries Toolbar0, Toolbar1 and so on, skipping the form's own name and any descendant's name.
    // With Toolbar0 and Toolbar1 taken, the result is Toolbar2. A null form gets Toolbar0.
    for (int n = 0;; ++n) {
        name = QStringLiteral("Toolbar%1").arg(n);
        if (!form || (form->objectName() != name && !form->findChild<QObject*>(name)))
            break;
    }
    // Owned by the form. This function does not add it to the list's toolbar collection.
    auto* bar = new TCSTToolbar(name, form);
    bar->SetCSTActionList(&list);
    bar->SetOptions(ctoBit(ctoCustomizeable) | ctoBit(ctoStoreInReg) | ctoBit(ctoCanChangeProps));
    bar->SetCaption(caption);
    bar->SetDefStyle(asIcon);
    bar->Visible = false;
    bar->DockPos = 0;
    return bar;
}

bool DeleteUserToolbar(TCSTActionList& list, TCSTToolbar* toolbar) {
    // Toolbars with ctoPermanent are refused and left alone.
    if (!toolbar || toolbar->HasOption(ctoPermanent))
        return false;
    TCSTToolbarItemList& bars = ToolbarsOf(list);
    // The entry goes before the delete. A toolbar that is not in the collection is deleted all the
    // same.
    bars.Delete(bars.IndexOf(toolbar));
    delete toolbar;
    return true;
}

} // namespace tessaro
