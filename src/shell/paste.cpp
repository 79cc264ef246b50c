/*
 * Carries a clip into another program's window. TPasteService keeps a target window, set through
 * TrackTargetWindow, TargetFocusedWindow or SetTargetWindow, and puts clips from a TClipGroup on
 * the clipboard. SendPaste hides us and starts step, which the single-shot timer calls again every
 * kStepMs until the target is in front and the user's modifiers are up. Step then copies the text
 * to PRIMARY and types Shift+Insert. At most one paste waits, in m_pending. Date and time
 * insertion offers choices through Choose, writes the pick to the clipboard and pastes it.
 */
#include "shell/paste.h"

#include "clips/clipformats.h"
#include "clips/clipgroup.h"
#include "localization/localizator.h"
#include "platform/clipboard.h"
#include "platform/keyinjector.h"
#include "shell/sendkeys.h"

#include <utility>

namespace tessaro {

namespace {

// Shift+Insert, which terminals and toolkits alike take for "paste".
const QString kPasteKeys = QStringLiteral("+{ins}");

} // namespace

QStringList DateChoices(const QDateTime& now, const QLocale& locale) {
    const QDate date = now.date();
    // Eight forms, starting with the locale's short date, which Choose preselects.
    return {locale.toString(date, QLocale::ShortFormat),
            locale.toString(date, QLocale::LongFormat),
            locale.toString(date, QStringLiteral("ddd")),
            locale.toString(date, QStringLiteral("dddd")),
            locale.toString(date, QStringLiteral("MMM")),
            locale.toString(date, QStringLiteral("MMMM")),
            locale.toString(date, QStringLiteral("yy")),
            locale.toString(date, QStringLiteral("yyyy"))};
}

QStringList TimeChoices(const QDateTime& now, const QLocale& locale) {
    const QTime time = now.time();
    return {locale.toString(time, QLocale::ShortFormat),
            locale.toString(time, QLocale::LongFormat)};
}

TPasteService::TPasteService(TDependencies deps) : d(std::move(deps)) {
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(kStepMs);
    // The timer is also the context object, so the connection ends with the timer.
    QObject::connect(&m_stepTimer, &QTimer::timeout, &m_stepTimer, [this] { step(); });
}

void TPasteService::TrackTargetWindow() {
    // Reset first, so a missing tracker or a missing start window leaves no target.
    m_target = 0;
    if (!d.Windows)
        return;
    const bool minimized = d.IsMinimized && d.IsMinimized();
    const platform::WindowId from =
        minimized ? d.Windows->foregroundWindow() : (d.OwnWindow ? d.OwnWindow() : 0);
    if (from != 0)
        m_target = d.Windows->windowBelow(from);
}

void TPasteService::TargetFocusedWindow() {
    if (!d.Windows)
        return;
    const platform::WindowId focused = d.Windows->foregroundWindow();
    // When focus is on one of our windows, the previous target is kept. When no window has focus,
    // the value 0 clears the target.
    if (focused == 0 || !d.Windows->isOwnWindow(focused))
        m_target = focused;
}

void TPasteService::offerPrimary() {
    if (!d.Primary || !d.Clipboard)
        return;
    std::optional<QByteArray> text;
    // The CLIPBOARD is read in its own scope, so its closer closes it before PRIMARY is opened.
    if (platform::openClipboardRetry(*d.Clipboard)) {
        platform::ClipboardCloser closer(*d.Clipboard);
        const QString format = bestTextFormat(d.Clipboard->formats());
        // Without a text format nothing is offered, and PRIMARY keeps its content.
        if (!format.isEmpty())
            if (const std::optional<QByteArray> bytes = d.Clipboard->data(format))
                text = textToUtf8(format, *bytes);
    }
    if (!text)
        return;
    if (!platform::openClipboardRetry(*d.Primary))
        return;
    platform::ClipboardCloser closer(*d.Primary);
    // PRIMARY is written only when clearing it succeeds.
    if (d.Primary->clear())
        d.Primary->setData(mime::Text, *text);
}

bool TPasteService::SendPaste() {
    // A paste that is still waiting is dropped here, so the new one replaces it.
    m_pending.reset();
    m_stepTimer.stop();
    // std::exchange sets the flag and returns its old value, so the notice shows once per service,
    // even when there is no target.
    if (!d.Keys && !std::exchange(m_toldNoTyping, true) && d.ShowMessage)
        d.ShowMessage(LangText(kNoTypingCaption, "Paste"),
                      LangText(kNoTypingText, "This desktop lets no program type into other windows. The clip is on the clipboard: paste it yourself with Ctrl+V."));
    if (m_target == 0)
        return false;
    // We hide before the keys are checked, so we step aside even when nothing can be typed.
    if (d.Hide)
        d.Hide();
    if (!d.Keys || !d.Windows)
        return false;
    Pending pending;
    pending.Target = m_target;
    // Normally the desktop brings the target forward by itself once we are gone;
    // asking for it as well covers window managers that focus something else. A
    // target in front already is left as it is: nothing else is raised.
    if (d.Windows->foregroundWindow() != m_target && !d.Windows->activate(m_target))
        return false;
    pending.TargetDeadline = QDeadlineTimer(kForegroundWaitMs);
    m_pending = pending;
    step();
    return true;
}

void TPasteService::step() {
    if (!m_pending)
        return;
    Pending& p = *m_pending;
    if (!p.TargetInFront) {
        // Polled by restarting the single-shot timer, every 2 ms for up to 1500 ms.
        if (d.Windows->foregroundWindow() != p.Target) {
            if (p.TargetDeadline.hasExpired())
                m_pending.reset(); // the keys would go elsewhere
            else
                m_stepTimer.start();
            return;
        }
        p.TargetInFront = true;
        // The keys deadline starts only once the target is in front, so the 1000 ms count from
        // then.
        p.KeysDeadline = QDeadlineTimer(kUserKeysWaitMs);
    }
    if (d.Keys->userModifiersHeld()) {
        if (!p.KeysDeadline.hasExpired()) {
            m_stepTimer.start();
            return;
        }
        // A hand that stays on the keys is overruled.
        d.Keys->releaseUserKeys();
    }
    // Cleared before typing, so a timer tick or a new paste during the typing finds nothing
    // waiting.
    m_pending.reset();
    offerPrimary();
    SendKeys(*d.Keys, kPasteKeys, false, d.ShowMessage);
}

bool TPasteService::PasteFromHistory(int n) {
    if (!d.History || n < 0)
        return false;
    d.History->EnsureLoaded(true);
    // Needs n + 1 clips. For example, n = 2 with three clips pastes the third.
    if (d.History->Count() <= n)
        return false;
    // Put on the clipboard before the move, while index n still names the chosen clip.
    d.History->PutOnClipboard(n);
    d.History->MoveClip(n, 0);
    SendPaste();
    // Without a target SendPaste leaves us in place; this command hides us anyway.
    if (m_target == 0 && d.Hide)
        d.Hide();
    return true;
}

bool TPasteService::Exchange() {
    if (!d.History)
        return false;
    d.History->EnsureLoaded(true);
    if (d.History->Count() <= 1)
        return false;
    // For example, with A on top and B below, B goes on the clipboard and the order becomes B, A.
    d.History->PutOnClipboard(1);
    d.History->MoveClip(1, 0);
    return true;
}

void TPasteService::CopySelected(TClipGroup& group, int index) {
    group.EnsureLoaded(true);
    // When there is no clip at the index, nothing happens.
    if (!group.Clip(index))
        return;
    group.PutOnClipboard(index);
    // The groups are compared by address: only the history object itself reorders in place.
    if (&group == d.History)
        group.MoveClip(index, 0);
    else if (d.History)
        group.CopyClipTo(index, *d.History, 0);
}

bool TPasteService::PasteFragment(TClipGroup& group, int index) {
    PasteSelected(group, index);
    return SendPaste();
}

bool TPasteService::insertChoice(int prompt, const QStringList& items) {
    // Restored first so that the choice is visible.
    if (d.IsMinimized && d.IsMinimized() && d.Restore)
        d.Restore();
    // Without Choose, the first item is taken.
    std::optional<QString> chosen = items.value(0);
    if (d.Choose)
        chosen = d.Choose(prompt, items);
    if (!chosen || !d.Clipboard)
        return false;
    {
        // Written like any other program's copy: the capture takes it into the history.
        platform::Clipboard& cb = *d.Clipboard;
        if (!platform::openClipboardRetry(cb))
            return false;
        // The closer's scope ends at the brace, so the clipboard is closed before SendPaste, whose
        // step may open it again in offerPrimary.
        platform::ClipboardCloser closer(cb);
        if (!cb.clear() || !cb.setData(mime::Text, chosen->toUtf8()))
            return false;
    }
    SendPaste();
    return true;
}

bool TPasteService::InsertDate(const QDateTime& now, const QLocale& locale) {
    return insertChoice(kInsertDatePrompt, DateChoices(now, locale));
}

bool TPasteService::InsertTime(const QDateTime& now, const QLocale& locale) {
    return insertChoice(kInsertTimePrompt, TimeChoices(now, locale));
}

} // namespace tessaro
