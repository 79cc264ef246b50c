/*
 * Keeps the program's actions in order and offers a pressed shortcut code to them, first match
 * first. It also tracks a nesting count for customization mode and mirrors it in one process-wide
 * flag. While that mode is on it lowers the application's drag start distance and puts the old
 * value back when the mode ends. Macro captions, context menus and toolbars are passed through to
 * handlers or owned objects that the caller supplies.
 */
#include "customization/cstactionlist.h"

#include "platform/keyinjector.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace tessaro {

namespace {
// Shared by every action list. Whichever list last switched customization mode decides the value.
bool g_customizationActive = false;
}

bool CustomizationActive() {
    return g_customizationActive;
}
void SetCustomizationActive(bool active) {
    g_customizationActive = active;
}

TCSTActionList::TCSTActionList(QObject* parent) : QObject(parent) {}

TCSTActionList::~TCSTActionList() {
    // Leaving the mode resets the process-wide flag and the drag threshold.
    if (m_customizing > 0) {
        // Forcing the count to 1 makes the single EndCustomization below take the outermost path.
        // That path runs the handler, clears the global flag, emits the signal and restores the
        // drag distance, however deeply customization was nested.
        m_customizing = 1;
        EndCustomization();
    }
    // Actions parented to the list die after this body; they must not come back.
    for (const QPointer<QAction>& a : std::as_const(m_actions))
        if (auto* cst = qobject_cast<TCSTAction*>(a.data()))
            cst->m_list = nullptr;
    m_actions.clear();
}

void TCSTActionList::AddAction(QAction* action) {
    // Null and duplicate actions are ignored, so each action appears at most once.
    if (!action || m_actions.contains(action))
        return;
    m_actions.append(action);
    // The list is only assigned when the action does not already name this list.
    if (auto* cst = qobject_cast<TCSTAction*>(action); cst && cst->ActionList() != this)
        cst->SetActionList(this);
}

void TCSTActionList::RemoveAction(QAction* action) {
    m_actions.removeAll(action);
    // Dead guards from actions deleted elsewhere go too.
    m_actions.removeAll(nullptr);
    if (auto* cst = qobject_cast<TCSTAction*>(action); cst && cst->ActionList() == this)
        cst->SetActionList(nullptr);
}

QAction* TCSTActionList::ActionAt(int index) const {
    // Also nullptr when the guard at a valid index has been cleared by the action's deletion.
    return index >= 0 && index < m_actions.size() ? m_actions.at(index).data() : nullptr;
}

QAction* TCSTActionList::FindAction(const QString& name) const {
    for (const QPointer<QAction>& a : m_actions)
        if (a && a->objectName() == name)
            return a;
    return nullptr;
}

TCSTAction* TCSTActionList::FindCSTAction(const QString& name) const {
    return qobject_cast<TCSTAction*>(FindAction(name));
}

namespace {

// Whether `action` holds `code`: a TCSTAction by its current list, any other
// action by its one Qt shortcut.
bool Holds(const QAction& action, quint16 code) {
    if (auto* cst = qobject_cast<const TCSTAction*>(&action))
        return cst->Shortcuts().HasShortcut(code);
    const QKeySequence seq = action.shortcut();
    // An empty or multi-key sequence never matches. Only a single-key sequence is converted and
    // compared.
    if (seq.count() != 1)
        return false;
    return platform::shortcutFromQt(seq[0]) == code;
}

} // namespace

QAction* TCSTActionList::FindActionByShortcut(quint16 code, int groupIndex) const {
    // Code 0 means no shortcut and never matches anything.
    if (code == 0)
        return nullptr;
    for (const QPointer<QAction>& a : m_actions) {
        if (!a || !Holds(*a, code))
            continue;
        if (auto* cst = qobject_cast<TCSTAction*>(a.data())) {
            const int own = cst->Shortcuts().GroupIndex();
            // -1 on either side accepts. For example, groupIndex 2 with own -1 matches, while own
            // 3 is skipped.
            if (groupIndex != -1 && own != -1 && own != groupIndex)
                continue;
        }
        return a;
    }
    return nullptr;
}

bool TCSTActionList::IsShortCut(quint16 code) {
    if (CustomizationActive() || m_dontProcessKeys || code == 0)
        return false;
    // A handler may add or remove actions; walk a snapshot and skip the dead.
    const QList<QPointer<QAction>> actions = m_actions;
    for (const QPointer<QAction>& a : actions) {
        if (!a || !Holds(*a, code))
            continue;
        if (auto* cst = qobject_cast<TCSTAction*>(a.data())) {
            // Update may delete the action, so the guard is checked again before it is used. If
            // Execute reports nothing handled, the search moves on to the next holder.
            cst->Update();
            if (!a || !cst->isEnabled())
                continue;
            if (cst->Execute())
                return true;
        } else if (a->isEnabled()) {
            // The platform's own action: its triggered() connections are its handler.
            a->trigger();
            return true;
        }
    }
    return false;
}

void TCSTActionList::BeginCustomization(QObject* menu) {
    // Only the 0→1 transition runs the body. The handler runs before the flag is set, and the
    // signal comes last.
    if (++m_customizing != 1)
        return;
    m_customizationMenu = menu;
    if (OnBeginCustomization)
        OnBeginCustomization(this);
    SetCustomizationActive(true);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_savedDragDistance = app->styleHints()->startDragDistance();
        // The old distance is saved only when a QGuiApplication exists. The -1 default then tells
        // EndCustomization there is nothing to restore.
        app->styleHints()->setStartDragDistance(2);
    }
    Q_EMIT customizationBegun(menu);
}

void TCSTActionList::EndCustomization() {
    // An unbalanced End at count 0 is ignored, so the count never goes negative.
    if (m_customizing == 0 || --m_customizing != 0)
        return;
    m_customizationMenu = nullptr;
    if (OnEndCustomization)
        OnEndCustomization(this);
    SetCustomizationActive(false);
    Q_EMIT customizationEnded();
    if (m_savedDragDistance >= 0) {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            app->styleHints()->setStartDragDistance(m_savedDragDistance);
        m_savedDragDistance = -1;
    }
}

QString TCSTActionList::SubstituteMacros(const QString& text) {
    QString result = text;
    // The handler works on a copy and is called only for text starting with '%'. Empty text is
    // returned unchanged.
    if (OnSubstituteMacros && result.startsWith(u'%'))
        OnSubstituteMacros(this, result);
    return result;
}

void TCSTActionList::SetContextMenus(std::unique_ptr<QObject> menus) {
    m_contextMenus = std::move(menus);
}

void TCSTActionList::SetToolbars(std::unique_ptr<QObject> toolbars) {
    m_toolbars = std::move(toolbars);
}

} // namespace tessaro
