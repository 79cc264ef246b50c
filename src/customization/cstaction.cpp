#include "customization/cstaction.h"

#include "customization/actionicons.h"
#include "customization/cstactionlist.h"
#include "customization/customizationtexts.h"

#include <QMetaMethod>

namespace tessaro {

QString TCSTAction::CategoryCaption() const {
    static const struct {
        const char* Category;
        int String;
    } categories[] = {{"Clip", kCategoryClip}, {"Collection", kCategoryCollection},
                      {"Edit", kCategoryEdit}, {"Files browser", kCategoryFilesBrowser},
                      {"Help", kCategoryHelp}, {"View", kCategoryView}};
    for (const auto& c : categories)
        if (m_category == QLatin1String(c.Category))
            return LangText(c.String, c.Category);
    // A category of the user's own (from an imported file) is shown as stored.
    return m_category;
}

// ---- TCSTActionLink ----

TCSTActionLink::TCSTActionLink(TCSTAction* action) {
    SetAction(action);
}

TCSTActionLink::~TCSTActionLink() {
    SetAction(nullptr);
}

void TCSTActionLink::SetAction(TCSTAction* action) {
    if (action == m_action)
        return;
    if (m_action)
        m_action->RemoveLink(this);
    m_action = action;
    if (m_action)
        m_action->AddLink(this);
}

bool TCSTActionLink::IsCaptionLinked() const {
    return m_action && ControlCount() == 1;
}

bool TCSTActionLink::IsCheckedLinked() const {
    return IsCaptionLinked() &&
           !(m_action->ActionList() && m_action->ActionList()->IsCustomizing());
}

bool TCSTActionLink::IsEnabledLinked() const {
    return m_action;
}
bool TCSTActionLink::IsHelpContextLinked() const {
    return m_action;
}
bool TCSTActionLink::IsHintLinked() const {
    return m_action && m_action->StoredMAItemCount() == 1;
}
bool TCSTActionLink::IsImageIndexLinked() const {
    return m_action;
}
bool TCSTActionLink::IsShortCutLinked() const {
    return m_action;
}
bool TCSTActionLink::IsVisibleLinked() const {
    return m_action;
}

bool TCSTActionLink::IsItemCountLinked() const {
    return m_action && m_action->ActionList() && !m_action->ActionList()->IsCustomizing();
}

bool TCSTActionLink::IsRelationLinked() const {
    return m_action;
}

bool TCSTActionLink::ButtonEnabled(const TCSTAction& action) {
    if (CustomizationActive())
        return !action.Options().Has(aoNonAdjustable);
    return action.Enabled();
}

// ---- TCSTAction ----

TCSTAction::TCSTAction(TCSTActionList* list, const QString& name)
    : QAction(list ? static_cast<QObject*>(list) : nullptr) {
    setObjectName(name);
    // The links hear of changes made through QAction's own setters as well
    // (form translation sets text and status tip directly).
    connect(this, &QAction::changed, this, &TCSTAction::PropagateChanged);
    m_linkedCaption = text();
    m_linkedHint = statusTip();
    m_linkedEnabled = isEnabled();
    m_linkedVisible = isVisible();
    SetActionList(list);
}

TCSTAction::~TCSTAction() {
    // Entries forget the action before it goes; a link may drop itself meanwhile.
    const QList<TCSTActionLink*> links = m_links;
    for (TCSTActionLink* link : links)
        if (m_links.contains(link))
            link->ComponentRemoved(this);
    for (TCSTActionLink* link : m_links)
        link->m_action = nullptr;
    m_links.clear();
    if (m_list)
        m_list->RemoveAction(this);
}

TCSTActionList* TCSTAction::ActionList() const {
    return m_list;
}

void TCSTAction::SetActionList(TCSTActionList* list) {
    if (list == m_list)
        return;
    // The list calls back here; the field changes first so the call ends.
    TCSTActionList* old = m_list;
    m_list = list;
    if (old)
        old->RemoveAction(this);
    if (list)
        list->AddAction(this);
}

void TCSTAction::SetHint(const QString& hint) {
    setStatusTip(hint);
    setToolTip(hint);
}

void TCSTAction::SetImageIndex(int index) {
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    if (m_list && m_list->Images())
        setIcon(m_list->Images()->Icon(index));
    for (TCSTActionLink* link : m_links)
        if (link->IsImageIndexLinked())
            link->SetImageIndex(index);
}

void TCSTAction::SetChecked(bool checked) {
    if (checked == m_checked)
        return;
    m_checked = checked;
    // Mirrored for Qt's own views; Execute() never goes through QAction's
    // trigger, so the flag is not toggled behind the handlers' back.
    if (checked && !isCheckable())
        setCheckable(true);
    if (isCheckable())
        setChecked(checked);
    for (TCSTActionLink* link : m_links)
        if (link->IsCheckedLinked())
            link->SetChecked(checked);
}

void TCSTAction::SetHelpContext(int context) {
    if (context == m_helpContext)
        return;
    m_helpContext = context;
    for (TCSTActionLink* link : m_links)
        if (link->IsHelpContextLinked())
            link->SetHelpContext(context);
}

void TCSTAction::SetKind(TCSTActionKind kind) {
    m_kind = kind;
    if (kind == akCustom) {
        if (!m_clientControls)
            m_clientControls = std::make_unique<QList<QPointer<QObject>>>();
    } else {
        m_clientControls.reset();
    }
    if (kind == akSeparator)
        m_maItemCount = 1;
}

int TCSTAction::MAItemCount() {
    if (m_kind == akSeparator)
        return 1;
    if (OnItemGetCount) {
        int count = m_maItemCount;
        OnItemGetCount(this, count);
        SetMAItemCount(count);
    }
    return m_maItemCount;
}

void TCSTAction::SetMAItemCount(int count) {
    if (m_kind == akSeparator || count == m_maItemCount)
        return;
    m_maItemCount = count;
    const QList<TCSTActionLink*> links = m_links; // a rebuild may drop links
    for (TCSTActionLink* link : links)
        if (m_links.contains(link) && link->IsItemCountLinked())
            link->ItemCountChanged();
}

void TCSTAction::SetMARelation(TCSTMultiItemRelation relation) {
    if (relation == m_maRelation)
        return;
    m_maRelation = relation;
    const QList<TCSTActionLink*> links = m_links;
    for (TCSTActionLink* link : links)
        if (m_links.contains(link) && link->IsRelationLinked())
            link->RelationChanged();
}

bool TCSTAction::Execute() {
    if (OnExecute) {
        OnExecute(this);
        return true;
    }
    static const QMetaMethod triggeredSignal = QMetaMethod::fromSignal(&QAction::triggered);
    if (isSignalConnected(triggeredSignal)) {
        Q_EMIT triggered(m_checked);
        return true;
    }
    return false;
}

bool TCSTAction::Update() {
    if (CustomizationActive()) {
        setEnabled(true);
        return true;
    }
    if (OnUpdate) {
        OnUpdate(this);
        return true;
    }
    return false;
}

bool TCSTAction::ExecuteItem(int itemNo, QObject* form, QObject* sender) {
    struct Reset {
        TCSTAction* a;
        ~Reset() {
            a->m_executingItemNo = -1;
            a->m_executingForm = nullptr;
            a->m_executingSender = nullptr;
        }
    };
    m_executingItemNo = itemNo;
    m_executingForm = form;
    m_executingSender = sender;
    Reset reset{this};
    return Execute();
}

void TCSTAction::GetItemParams(int itemNo, TMultiItemParams& params,
                               TCSTInterfaceObject destination) {
    params.Hint = Hint();
    params.Caption = Caption();
    params.ImageIndex = m_imageIndex;
    params.Checked = m_checked ? -1 : 0;
    if (OnItemGetParams)
        OnItemGetParams(this, itemNo, params, destination);
}

TCSTImageList* TCSTAction::GetImageList(bool vertical, bool disabled) {
    TCSTImageList* result = nullptr;
    if (m_list) {
        result = vertical ? m_list->VImages() : m_list->Images();
        if (disabled && m_list->ImagesDisabled())
            result = vertical ? m_list->VImagesDisabled() : m_list->ImagesDisabled();
    }
    if (OnGetImageList)
        OnGetImageList(this, vertical, disabled, result);
    return result;
}

QObject* TCSTAction::GetItemMenu(int itemNo) {
    QObject* menu = m_menu;
    if (OnItemGetMenu)
        OnItemGetMenu(this, itemNo, menu);
    return menu;
}

bool TCSTAction::AdjustContextMenu(int itemNo, QObject* menuItem) {
    if (!OnUAAdjustContextMenu)
        return false;
    OnUAAdjustContextMenu(this, itemNo, menuItem);
    return true;
}

void TCSTAction::NotifyComponentRemoved(QObject* component) {
    const QList<TCSTActionLink*> links = m_links;
    for (TCSTActionLink* link : links)
        if (m_links.contains(link))
            link->ComponentRemoved(component);
}

void TCSTAction::ShortcutsChanged() {
    const quint16 first = m_shortcuts.Current()[0];
    for (TCSTActionLink* link : m_links)
        if (link->IsShortCutLinked())
            link->SetShortCut(first);
}

void TCSTAction::AddLink(TCSTActionLink* link) {
    if (!m_links.contains(link))
        m_links.append(link);
}

void TCSTAction::RemoveLink(TCSTActionLink* link) {
    m_links.removeOne(link);
}

void TCSTAction::PropagateChanged() {
    if (text() != m_linkedCaption) {
        m_linkedCaption = text();
        for (TCSTActionLink* link : m_links)
            if (link->IsCaptionLinked())
                link->SetCaption(m_linkedCaption);
    }
    if (statusTip() != m_linkedHint) {
        m_linkedHint = statusTip();
        for (TCSTActionLink* link : m_links)
            if (link->IsHintLinked())
                link->SetHint(m_linkedHint);
    }
    if (isEnabled() != m_linkedEnabled) {
        m_linkedEnabled = isEnabled();
        for (TCSTActionLink* link : m_links)
            if (link->IsEnabledLinked())
                link->SetEnabled(m_linkedEnabled);
    }
    if (isVisible() != m_linkedVisible) {
        m_linkedVisible = isVisible();
        for (TCSTActionLink* link : m_links)
            if (link->IsVisibleLinked())
                link->SetVisible(m_linkedVisible);
    }
}

} // namespace tessaro
