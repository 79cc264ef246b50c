/*
 * Previews files and clips in one of four controls (plain text, picture, rich text, HTML), chosen
 * by the format that reads the file. Delayed requests (PreviewFileLater, PreviewClipLater) are
 * stored in m_pending and handed to showRequest when the shared timer fires; ShowFile and ShowClip
 * call showRequest at once. showRequest skips files unchanged since the last load, reads from a
 * temporary copy when a format wants one, and picks a format, asking the user when told to or when
 * several match. loadWith then starts the background loader, and applyResult creates or reuses the
 * matching control, fills it and records the file in m_loaded. m_cursorHeld both holds the busy
 * cursor and means a load is running; CancelLoad and applyResult each release it once. The frame
 * actions (select, copy, print, save as) act on the control currently shown, and saving keeps a
 * backup of the target until the write succeeds.
 */
#include "viewer/ui/frviewer.h"

#include "clips/clip.h"
#include "clips/clipgroup.h"
#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "docking/ui/mainservices.h"
#include "localization/localizator.h"
#include "localization/ui/formtranslation.h"
#include "settings/config.h"
#include "settings/interfaceelements.h"
#include "settings/localtimer.h"
#include "settings/reginistorage.h"
#include "settings/shellopen.h"
#include "settings/ui/inputdialog.h"
#include "settings/ui/messagebox.h"
#include "viewer/formats/msofficeformats.h"
#include "viewer/formats/qrnformatsmembers.h"
#include "viewer/formats/viewertexts.h"
#include "viewer/ui/gredit2.h"
#include "viewer/ui/previewloader.h"
#include "viewer/ui/viewcontrols.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// What the screen reader reads for the frame and its viewing controls.
constexpr int kPreviewName = 225;
// String ids for the accessible names set in nameControls; lang falls back to the quoted English
// text when an id yields an empty string.
constexpr int kNoPreviewName = 226;
constexpr int kTextPreviewName = 227;
constexpr int kPicturePreviewName = 228;
constexpr int kRichPreviewName = 229;
constexpr int kHtmlPreviewName = 230;

// Esc anywhere in the frame's window while a file is read for the preview:
// the user waits for the preview, not for whatever the key would do otherwise.
class TEscWhileLoading final : public QObject {
public:
    // Parented to the frame, so the filter is deleted together with it.
    TEscWhileLoading(TfrViewer* frame) : QObject(frame), FFrame(frame) {}

protected:
    // Only Esc presses and Esc shortcut overrides are taken, and only while the frame reports a
    // running load; every other event passes on untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !FFrame->Loading())
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Esc in other top-level windows, or while the frame is hidden, keeps its usual meaning.
        if (!widget || widget->window() != FFrame->window() || !FFrame->isVisible())
            return false;
        // Claimed before any shortcut on Esc runs; cancelled on the press.
        event->accept();
        if (type == QEvent::KeyPress)
            FFrame->CancelLoad();
        // Returning true stops delivery, so neither the focused widget nor a shortcut sees this
        // Esc.
        return true;
    }

private:
    TfrViewer* FFrame;
};

// Returns the localized string n, or the UTF-8 fallback when the lookup gives an empty string.
QString lang(int n, const char* fallback) {
    const QString s = GetString(n);
    return s.isEmpty() ? QString::fromUtf8(fallback) : s;
}

// When the localized format is empty, the fallback's placeholders are filled in order by
// QString::arg, e.g. "Clip %1 of %2" with {3, "Work"} gives "Clip 3 of Work".
QString langFmt(int n, const char* fallback, const QVariantList& args) {
    QString s = FormatStringV(n, args);
    if (!s.isEmpty())
        return s;
    s = QString::fromUtf8(fallback);
    for (const QVariant& a : args)
        s = s.arg(a.toString());
    return s;
}

// Decides whether the file lies on a removable block device by reading the sysfs flag of the
// volume's device; any step that fails gives false.
bool removableVolume(const QString& fileName) {
    const QStorageInfo volume(QFileInfo(fileName).absolutePath());
    if (!volume.isValid())
        return false;
    // A removable block device says so in sysfs; the volume knows its device.
    QString device = QString::fromLocal8Bit(volume.device());
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // Symlinks are resolved first, then the leading "/dev/" is cut off; a device that can't be
    // resolved gives an empty name, and the loop below does not run.
    device = QFileInfo(device).canonicalFilePath().mid(5);
    // Trailing digits are dropped one by one to go from a partition to its disk: "sdb1" is tried
    // first, then "sdb"; the loop stops once the last character is not a digit.
    for (QString name = device; !name.isEmpty(); name.chop(1)) {
        QFile flag(QStringLiteral("/sys/class/block/%1/removable").arg(name));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
        if (!name.back().isDigit())
            break;
    }
    return false;
}

} // namespace

// Builds a QFileDialog name filter, "Description (masks)", with the mask separators turned into
// the spaces Qt expects; a format whose extensions are "*" gets "(*)".
QString QtFilterEntry(const TBasicFileFormat& format) {
    QString masks = ExtensionsToMask(format.Extensions);
    masks.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (format.Extensions == QLatin1String("*"))
        masks = QStringLiteral("*");
    return QStringLiteral("%1 (%2)").arg(format.Description, masks);
}

// Puts ".~" in front of the last extension, in the same folder: "report.doc" becomes
// "report.~doc", "README" becomes "README.~", and ".bashrc" becomes ".~bashrc".
QString BackupName(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString backup = dot < 0 ? name + QStringLiteral(".~")
                                   : name.left(dot) + QStringLiteral(".~") + name.mid(dot + 1);
    return info.dir().filePath(backup);
}

TfrViewer::TfrViewer(const TfrViewerDeps& deps, QWidget* parent)
    : THForm(parent), d(deps), m_loader(new TPreviewLoader(this)) {
    setObjectName(QStringLiteral("frViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_lbEmpty = new QLabel(QStringLiteral("< no clip to preview >"), this);
    m_lbEmpty->setObjectName(QStringLiteral("lbEmpty"));
    m_lbEmpty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lbEmpty);
    // In language-update mode construction ends after the empty label, with no translation, timer,
    // progress sink or Esc filter.
    if (LanguageUpdateMode())
        return;
    TranslateForm(this);
    nameControls();
    // The 500 ms interval is replaced by the configured preview delay in ApplyConfig; on expiry
    // the timer shows the pending request.
    if (d.Timer)
        m_timer = d.Timer->AddTimer(
            500, false, [this] { firePending(); }, this);
    SetFrameCaption(m_lbEmpty->text());
    if (d.Main) {
        TMainServices* main = d.Main;
        // The queued report checks this pointer, so a report that arrives after the frame is
        // destroyed does nothing.
        QPointer<TfrViewer> self(this);
        // Decoders report from the worker thread; the status line lives here.
        SetFormatsProgressSink([self, main](int percent, const QString& text) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, main, percent, text] {
                    // A decoder's report that was on its way when its load was
                    // cancelled shows no bar again.
                    if (self && (self->Loading() || percent == 0 || percent == 100))
                        main->ShowProgress(percent, text);
                },
                Qt::QueuedConnection);
        });
    }
    // Installed on the application so that Esc reaches it whatever widget has the focus.
    qApp->installEventFilter(new TEscWhileLoading(this));
}

TfrViewer::~TfrViewer() {
    // A load still running at destruction holds the override cursor, and each setOverrideCursor
    // needs exactly one restore.
    if (m_cursorHeld)
        QGuiApplication::restoreOverrideCursor();
    // Removes the progress sink installed in the constructor, under the same condition.
    if (d.Main)
        SetFormatsProgressSink({});
    if (d.Timer && m_timer)
        d.Timer->RemoveTimer(m_timer);
}

TQRNFormatsList& TfrViewer::formats() const {
    // Uses the injected format list when one is given, otherwise the global registry.
    return d.Formats ? *d.Formats : FormatsRegistry();
}

TTextViewer* TfrViewer::TextViewer() const {
    return m_text;
}
TGrEdit2* TfrViewer::GraphicsView() const {
    return m_graphics;
}
TRichTextViewer* TfrViewer::RichTextViewer() const {
    return m_rich;
}
THtmlViewer* TfrViewer::HtmlViewer() const {
    return m_html;
}

QString TfrViewer::EmptyText() const {
    return m_lbEmpty->text();
}

// ---- requests --------------------------------------------------------------------------

void TfrViewer::PreviewFileLater(const QString& fileName, qint64 size) {
    // A new automatic request first stops the timer of the older one, even when this request is
    // then rejected.
    if (d.Timer && m_timer)
        d.Timer->Stop(m_timer);
    const TParams* params = d.Config ? &d.Config->Params : nullptr;
    // The size limit applies only to files the registry maps to the plain ASCII format, and only
    // when enabled; e.g. with PreviewMaxKB 512, a 600 KB text file (614400 / 1024 = 600) is
    // skipped.
    if (params && params->PreviewMaxOn &&
        dynamic_cast<TASCIIFormat*>(formats().FindByExtension(fileName)) &&
        quint64(size) / 1024 > params->PreviewMaxKB)
        return;
    // A fixed frame (m_fixed, loaded from the stored parameters) takes no automatic previews at
    // all.
    if (m_fixed || fileName.isEmpty())
        return;
    const bool floppyOk = params && params->AutopreviewFloppy;
    // Files on removable volumes are skipped unless AutopreviewFloppy is set; d.IsRemovable
    // replaces the sysfs check when it is supplied.
    if (!floppyOk && (d.IsRemovable ? d.IsRemovable(fileName) : removableVolume(fileName)))
        return;
    if (!QFileInfo::exists(fileName))
        return;
    // Only the latest request is kept; an automatic one neither asks for a viewer nor counts as
    // explicit, so its errors go only to the status line.
    m_pending = TRequest{fileName, langFmt(63, "Preview %1", {QFileInfo(fileName).fileName()}),
                         false, false};
    // A negative delay leaves the request stored but never starts the timer.
    if (d.Timer && m_timer && m_delay >= 0)
        d.Timer->Restart(m_timer);
}

void TfrViewer::PreviewClipLater(TClip* clip) {
    if (d.Timer && m_timer)
        d.Timer->Stop(m_timer);
    if (m_fixed || !clip)
        return;
    // The clip is resolved now: by the time the timer fires it may be gone.
    m_pending = clipRequest(clip);
    if (d.Timer && m_timer && m_delay >= 0)
        d.Timer->Restart(m_timer);
}

// Clears m_pending before showing it, so each stored request is shown at most once.
void TfrViewer::firePending() {
    if (m_pending.File.isEmpty())
        return;
    const TRequest request = m_pending;
    m_pending = TRequest();
    showRequest(request);
}

// Builds a request for a clip: a file list previews its first file, and any other clip previews
// its own path with the caption "Clip n of group", where n is its 1-based position in its group.
TfrViewer::TRequest TfrViewer::clipRequest(TClip* clip) const {
    TRequest r;
    if (!clip)
        return r;
    if (clip->Kind == ctFiles) {
        // A file list previews its first file.
        const auto* files = static_cast<TFilesClip*>(clip);
        r.File = files->FileAt(0);
        r.Caption = langFmt(63, "Preview %1", {QFileInfo(r.File).fileName()});
        return r;
    }
    r.File = clip->ClipPath();
    int index = 0;
    QString name;
    // A clip with no group, or one not found in its group, keeps index 0 and gets "Clip 1 of "
    // with an empty name.
    if (TClipGroup* group = clip->Group) {
        name = group->Name;
        for (int i = 0; i < group->Count(); ++i)
            if (group->Clip(i) == clip)
                index = i;
    }
    r.Caption = langFmt(94, "Clip %1 of %2", {index + 1, name});
    return r;
}

// Explicit requests bypass the timer; ask forces the viewer choice dialog even when only one
// format matches.
void TfrViewer::ShowFile(const QString& fileName, bool ask) {
    showRequest(
        TRequest{fileName, langFmt(63, "Preview %1", {QFileInfo(fileName).fileName()}), ask, true});
}

void TfrViewer::ShowClip(TClip* clip, bool ask) {
    TRequest r = clipRequest(clip);
    r.Ask = ask;
    r.Explicit = true;
    showRequest(r);
}

// An empty or missing file never loads; another file name (compared case-insensitively) always
// does; the same name loads again only if its size or any of its times changed.
bool TfrViewer::needsReload(const QString& fileName) const {
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists())
        return false;
    if (fileName.compare(m_loaded.FileName, Qt::CaseInsensitive) != 0)
        return true;
    return info.size() != m_loaded.Size || info.birthTime() != m_loaded.Created ||
           info.lastModified() != m_loaded.Modified || info.lastRead() != m_loaded.Accessed;
}

// The name and format are stored even when the file has vanished; the size and times then keep
// their previous values.
void TfrViewer::rememberLoaded(TBasicFileFormat* format, const QString& fileName) {
    m_loaded.FileName = fileName;
    m_loaded.Format = format;
    const QFileInfo info(fileName);
    if (!info.exists())
        return;
    m_loaded.Size = info.size();
    m_loaded.Created = info.birthTime();
    m_loaded.Modified = info.lastModified();
    m_loaded.Accessed = info.lastRead();
}

// Derives a temporary name from the configured temp file, in the same folder and with the same
// base name but the source's extension; without a configured temp name it returns an empty string,
// which callers treat as failure.
QString TfrViewer::safeCopyName(const QString& fileName) const {
    QString temp = d.Config ? d.Config->TempFileName() : QString();
    if (temp.isEmpty())
        return QString();
    // Any file left at the configured temp name is deleted first.
    QFile::remove(temp);
    const QFileInfo t(temp);
    return t.dir().filePath(t.completeBaseName() + QLatin1Char('.') + FileExtension(fileName));
}

// Turns a request into a load: it merges repeats, skips files unchanged since the last load, makes
// a copy when needed, picks a format and hands over to loadWith.
void TfrViewer::showRequest(const TRequest& request) {
    if (d.Timer && m_timer)
        d.Timer->Stop(m_timer);
    // The same file is being read already: an automatic preview that comes
    // late must not abandon it (a View's error would never be seen), and a
    // View only makes its outcome one the user asked for. View as starts over.
    if (Loading() && !request.Ask && request.File == m_inFlight.File) {
        m_inFlight.Explicit = m_inFlight.Explicit || request.Explicit;
        return;
    }
    // A load already running for another file is not stopped here; loadWith starts the new one,
    // and m_inFlight then describes the newer request.
    if (!needsReload(request.File))
        return;
    QString readFile = request.File;
    QString copy;
    // When any matching format wants a copy, the file is read from the copy instead; a failed copy
    // is removed and reported.
    if (formats().AnyNeedsSafeCopy(request.File)) {
        copy = safeCopyName(request.File);
        if (copy.isEmpty() || !QFile::copy(request.File, copy)) {
            QFile::remove(copy);
            reportError(LangText(kCannotCopyFile, "Cannot copy %s for reading.", {request.File}),
                        request.Explicit);
            return;
        }
        readFile = copy;
    }
    TFormatsList candidates;
    TBasicFileFormat* chosen = nullptr;
    try {
        if (formats().FindCandidates(readFile, candidates) > 0) {
            const bool confirm = d.Config && d.Config->Params.ConfirmConversion;
            // The dialog appears when the caller asked for it, or when several formats match and
            // ConfirmConversion is on.
            if (request.Ask || (candidates.Count() > 1 && confirm)) {
                TInputDialog dialog(d.Main ? d.Main->DialogParent() : this);
                dialog.SetMode(1);
                dialog.SetCaption(lang(85, "Choose viewer"));
                dialog.SetPrompt(langFmt(86, "Show %1 as:", {QFileInfo(readFile).fileName()}));
                QStringList items;
                for (int i = 0; i < candidates.Count(); ++i)
                    items << candidates.Items(i)->Description;
                dialog.SetItems(items);
                dialog.SetItemIndex(0);
                // Cancelling, or closing without a selection, leaves chosen null, and nothing is
                // loaded.
                if (dialog.Execute() && dialog.ItemIndex() >= 0)
                    chosen = candidates.Items(dialog.ItemIndex());
            } else {
                chosen = candidates.Items(0);
            }
        }
    } catch (const std::exception& e) {
        // The copy is removed on every path that does not pass it on to loadWith, which hands it
        // to the loader as cleanup.
        if (!copy.isEmpty())
            QFile::remove(copy);
        reportError(QString::fromUtf8(e.what()), request.Explicit);
        return;
    }
    if (!chosen) {
        if (!copy.isEmpty())
            QFile::remove(copy);
        return;
    }
    loadWith(chosen, readFile, request, copy);
}

void TfrViewer::loadWith(TBasicFileFormat* format, const QString& readFile, const TRequest& request,
                         const QString& temporaryCopy) {
    // HTML is shown as plain text once the browser control has been found unusable in
    // selectControl.
    TFormatKind kind = format->Kind;
    if (kind == fkHTML && !m_browserUsable)
        kind = fkText;
    // One busy cursor however many loads overtook each other.
    if (!m_cursorHeld) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_cursorHeld = true;
    }
    // A converter is told which window it works for.
    if (QWidget* top = window(); top && top->testAttribute(Qt::WA_WState_Created))
        SetConverterOwnerWindow(top->winId());
    std::function<void()> cleanup;
    if (!temporaryCopy.isEmpty())
        cleanup = [temporaryCopy] { QFile::remove(temporaryCopy); };
    // The newest request replaces m_inFlight; Esc cancels through it, and applyResult merges its
    // Explicit flag.
    m_inFlight = request;
    QPointer<TfrViewer> self(this);
    m_loader->Start(
        format, kind, readFile,
        [self, format, request](std::shared_ptr<TPreviewResult> result) {
            if (self)
                self->applyResult(result, format, request);
        },
        std::move(cleanup));
}

bool TfrViewer::Loading() const {
    // A load counts as running exactly while the busy cursor is held.
    return m_cursorHeld;
}

// Abandons the running load and releases the cursor; a progress of 100 with no text clears the
// progress bar, and loadCancelled carries the file that was loading.
void TfrViewer::CancelLoad() {
    if (!Loading())
        return;
    const QString file = m_inFlight.File;
    m_loader->Abandon();
    m_inFlight = TRequest();
    m_cursorHeld = false;
    QGuiApplication::restoreOverrideCursor();
    if (d.Main) {
        d.Main->ShowProgress(100, QString());
        d.Main->ShowStatusText(lang(kLoadCancelled, "Loading cancelled."));
    }
    Q_EMIT loadCancelled(file);
}

// Receives the loader's result; it merges Explicit from m_inFlight, because showRequest only
// upgrades m_inFlight when the same file is asked for again.
void TfrViewer::applyResult(const std::shared_ptr<TPreviewResult>& result, TBasicFileFormat* format,
                            const TRequest& loaded) {
    TRequest request = loaded;
    request.Explicit = request.Explicit || m_inFlight.Explicit;
    m_inFlight = TRequest();
    if (m_cursorHeld) {
        m_cursorHeld = false;
        QGuiApplication::restoreOverrideCursor();
    }
    // On an error the shown control and m_loaded stay as they were, so asking for the same file
    // again loads it once more.
    if (!result->Error.isEmpty()) {
        reportError(result->Error, request.Explicit);
        Q_EMIT shown(request.File, result->Error);
        return;
    }
    selectControl(result->Kind);
    switch (result->Kind) {
    case fkText:
        if (result->Document) {
            // The control adopts the decoded document, and the result's pointer is cleared so the
            // result no longer refers to it.
            m_text->AdoptDocument(result->Document);
            result->Document = nullptr;
        } else {
            m_text->SetText(result->Text);
        }
        // New text always opens with the caret at the start.
        m_text->moveCursor(QTextCursor::Start);
        break;
    case fkGraphics:
        m_graphics->SetGraphic(result->Picture);
        break;
    case fkFormattedText:
        m_rich->AdoptDocument(result->Document);
        result->Document = nullptr;
        break;
    case fkHTML:
        m_html->ShowHtml(result->Html, result->Text);
        break;
    }
    if (d.Main) {
        d.Main->ShowPreviewInfo(result->Info);
        // The position is cleared here; the control's own signals fill it in again.
        d.Main->ShowClipPosition(QString());
    }
    SetFrameCaption(request.Caption);
    // The original file name is recorded, not the temporary copy that was read, so reload checks
    // and Save as refer to the user's file.
    rememberLoaded(format, request.File);
    Q_EMIT shown(request.File, QString());
    if (d.Main)
        d.Main->UpdateActions();
}

void TfrViewer::reportError(const QString& message, bool explicitRequest) {
    // A picture that can't be read while the user moves through clips is said
    // in the status line; one the user asked to see gets a message box.
    if (d.Main)
        d.Main->ShowPreviewInfo(message);
    // Every error is logged, whether or not a message box follows.
    qWarning("Exception: %s", qPrintable(message));
    if (explicitRequest)
        ShowMessageBox(message, lang(37, "Error"), MB_OK | MB_ICONWARNING,
                       d.Main ? d.Main->DialogParent() : this);
}

// ---- the controls ----------------------------------------------------------------------

QWidget* TfrViewer::controlFor(TFormatKind kind) const {
    // Returns null for a kind whose control has not been created yet.
    switch (kind) {
    case fkText:
        return m_text;
    case fkGraphics:
        return m_graphics;
    case fkFormattedText:
        return m_rich;
    case fkHTML:
        return m_html;
    }
    return nullptr;
}

QWidget* TfrViewer::ShownWidget() const {
    // Null while the empty label is shown instead of content.
    return m_contentShown ? controlFor(m_shownControl) : nullptr;
}

TContentKind TfrViewer::ContentKind() const {
    // ckNone while nothing is shown, which makes SelectAll, Deselect, CopySelected, PrintSelected
    // and WriteShownContent do nothing.
    if (!m_contentShown)
        return ckNone;
    switch (m_shownControl) {
    case fkText:
        return ckText;
    case fkGraphics:
        return ckGraphics;
    case fkFormattedText:
        return ckFormattedText;
    case fkHTML:
        return ckHTML;
    }
    return ckNone;
}

// Adds a newly created control to the layout, routes its keys through eventFilter, and shows the
// named context menu from the main services at the click point.
void TfrViewer::setupControl(QWidget* control, const char* menuName) {
    layout()->addWidget(control);
    control->installEventFilter(this);
    // A scroll area's viewport is a widget of its own, so its events are filtered as well.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
        area->viewport()->installEventFilter(this);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    const QString menu = QString::fromLatin1(menuName);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control, menu](QPoint p) {
        if (d.Main)
            d.Main->PopupContextMenu(menu, control->mapToGlobal(p), this);
    });
}

// Shows the control for kind, creating it on first use; when that control is already shown, it
// returns at once and keeps its content.
void TfrViewer::selectControl(TFormatKind kind) {
    if (m_contentShown && m_shownControl == kind && controlFor(kind))
        return;
    for (QWidget* w : {static_cast<QWidget*>(m_text), static_cast<QWidget*>(m_graphics),
                       static_cast<QWidget*>(m_rich), static_cast<QWidget*>(m_html)})
        if (w)
            w->hide();
    SetFrameCaption(langFmt(63, "Preview %1", {QString()}));
    if (d.Main)
        d.Main->ShowClipPosition(QString());
    m_contentShown = false;
    m_lbEmpty->hide();
    auto position = [this](int column, int line) {
        if (d.Main)
            d.Main->ShowClipPosition(QStringLiteral("%1:%2").arg(column).arg(line));
    };
    // Each control is named for the screen reader in the language in use.
    const QScopeGuard named([this] { nameControls(); });
    switch (kind) {
    case fkText:
        if (!m_text) {
            m_text = new TTextViewer(this);
            m_text->setObjectName(QStringLiteral("TextViewer"));
            setupControl(m_text, "ASCII viewer context menu");
            connect(m_text, &TTextViewer::caretMoved, this, position);
            applyTextLook();
        } else {
            // A reused text control is emptied; the other controls are refilled by applyResult.
            m_text->clear();
        }
        break;
    case fkGraphics:
        if (!m_graphics) {
            m_graphics = new TGrEdit2(this);
            m_graphics->setObjectName(QStringLiteral("GraphicsViewer"));
            m_graphics->SetReadOnly(true);
            setupControl(m_graphics, "Graphics viewer context menu");
            connect(m_graphics, &TGrEdit2::MousePosChange, this, [this](int x, int y, int k) {
                if (d.Main)
                    d.Main->ShowClipPosition(k == 0 ? QStringLiteral("%1:%2").arg(x).arg(y)
                                                    : QStringLiteral("%1x%2").arg(x).arg(y));
            });
            connect(m_graphics, &TGrEdit2::ZoomChange, this, [this] {
                if (d.Main)
                    d.Main->ShowClipPosition(
                        QStringLiteral("%1%").arg(qRound(m_graphics->Zoom() * 100)));
            });
            connect(m_graphics, &TGrEdit2::PictureChanged, this, [this] {
                if (d.Main)
                    d.Main->ShowClipPosition(QStringLiteral("%1x%2 pix.")
                                                 .arg(m_graphics->PictureSize().width())
                                                 .arg(m_graphics->PictureSize().height()));
            });
            connect(m_graphics, &TGrEdit2::Progress, this, [this](int percent) {
                if (d.Main)
                    d.Main->ShowProgress(percent, LangText(kProgressDone, "Done "));
            });
        }
        break;
    case fkFormattedText:
        if (!m_rich) {
            m_rich = new TRichTextViewer(this);
            m_rich->setObjectName(QStringLiteral("RichTextViewer"));
            setupControl(m_rich, "RTF viewer context menu");
            connect(m_rich, &TRichTextViewer::caretMoved, this, position);
            connect(m_rich, &TRichTextViewer::urlClicked, this, [](const QUrl& url) {
                // Only what a browser opens: no local programs from a document.
                if (url.scheme() == QLatin1String("http") ||
                    url.scheme() == QLatin1String("https") ||
                    url.scheme() == QLatin1String("mailto"))
                    ShellOpen(url.toString(), QStringLiteral("open"));
            });
        }
        break;
    case fkHTML:
        // The HTML control is created only while the browser is marked usable.
        if (!m_html && m_browserUsable) {
            m_html = new THtmlViewer(this);
            m_html->setObjectName(QStringLiteral("HtmlViewer"));
            setupControl(m_html, "ASCII viewer context menu");
            connect(m_html, &THtmlViewer::statusText, this, [this](const QString& text) {
                if (d.Main)
                    d.Main->ShowPreviewInfo(text);
            });
        }
        // Without an HTML control the browser is marked unusable for later loads and the text
        // control is shown instead; the nested call does all the bookkeeping, so this one returns
        // early.
        if (!m_html) {
            m_browserUsable = false;
            selectControl(fkText);
            return;
        }
        break;
    }
    m_shownControl = kind;
    m_contentShown = true;
    controlFor(kind)->show();
}

// Applies the configured background, font, text colour and selection colour to the text control;
// each colour is set only when the element stores one.
void TfrViewer::applyTextLook() {
    if (!m_text || !d.Config)
        return;
    const TInterfaceElement& view = d.Config->Elements[ieTextView];
    const TInterfaceElement& sel = d.Config->Elements[ieTextViewSel];
    QPalette palette = m_text->palette();
    if (view.Flags & TInterfaceElement::HasColor)
        palette.setColor(QPalette::Base, ColorFromStored(view.Color, palette));
    if (view.Font) {
        m_text->setFont(FontFromData(*view.Font));
        palette.setColor(QPalette::Text, ColorFromStored(view.Font->Color, palette));
    }
    if (sel.Flags & TInterfaceElement::HasColor)
        palette.setColor(QPalette::Highlight, ColorFromStored(sel.Color, palette));
    m_text->setPalette(palette);
}

// In any control routed here, Enter runs the "acEDPaste" action and Ctrl+Enter runs "acEDCopy",
// after the action has updated its state; the key is consumed even when the action is missing or
// disabled.
bool TfrViewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && d.Main) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const char* name = key->modifiers() & Qt::ControlModifier ? "acEDCopy" : "acEDPaste";
            if (TCSTAction* a = d.Main->Actions().FindCSTAction(QString::fromLatin1(name))) {
                a->Update();
                if (a->isEnabled())
                    a->ExecuteItem(0, this, this);
            }
            return true;
        }
        // Esc ends a rubber band in the picture before it minimizes anything.
        if (key->key() == Qt::Key_Escape && d.Minimize &&
            !(m_graphics && m_graphics->DrawingBand())) {
            d.Minimize();
            return true;
        }
    }
    return THForm::eventFilter(watched, event);
}

// ---- frame protocol ----------------------------------------------------------------------

void TfrViewer::SelectAll() {
    // HTML content has no select-all here.
    switch (ContentKind()) {
    case ckText:
        m_text->selectAll();
        break;
    case ckGraphics:
        m_graphics->SelectWholePicture();
        break;
    case ckFormattedText:
        m_rich->selectAll();
        break;
    default:
        break;
    }
}

void TfrViewer::Deselect() {
    switch (ContentKind()) {
    case ckText: {
        QTextCursor c = m_text->textCursor();
        c.clearSelection();
        m_text->setTextCursor(c);
        break;
    }
    case ckGraphics:
        m_graphics->DropSelection();
        break;
    case ckFormattedText: {
        QTextCursor c = m_rich->textCursor();
        c.clearSelection();
        m_rich->setTextCursor(c);
        break;
    }
    default:
        break;
    }
}

// Re-requests the loaded file as an automatic request with the current caption; needsReload lets
// it through only if the file changed on disk.
void TfrViewer::RefreshContents() {
    if (!m_loaded.FileName.isEmpty())
        showRequest(TRequest{m_loaded.FileName, windowTitle(), false, false});
}

void TfrViewer::ShellOpenSelected() {
    if (!m_loaded.FileName.isEmpty())
        ShellOpen(m_loaded.FileName, QStringLiteral("open"));
}

bool TfrViewer::CanCopy() {
    const TContentKind k = ContentKind();
    // HTML content is never copied from here.
    return k == ckText || k == ckFormattedText || k == ckGraphics;
}

void TfrViewer::CopySelected() {
    switch (ContentKind()) {
    case ckText: {
        if (m_text->textCursor().hasSelection()) {
            m_text->copy();
            break;
        }
        // Nothing selected: the whole text, and the caret stays where it was.
        const QTextCursor keep = m_text->textCursor();
        m_text->selectAll();
        m_text->copy();
        m_text->setTextCursor(keep);
        break;
    }
    case ckGraphics:
        if (m_graphics->HasSelection()) {
            m_graphics->CopySelectionToClipboard();
        } else {
            // With no selection, the whole picture is selected just long enough to copy it.
            m_graphics->SelectWholePicture();
            m_graphics->CopySelectionToClipboard();
            m_graphics->DropSelection();
        }
        break;
    case ckFormattedText: {
        if (m_rich->textCursor().hasSelection()) {
            m_rich->copy();
            break;
        }
        const QTextCursor keep = m_rich->textCursor();
        m_rich->selectAll();
        m_rich->copy();
        m_rich->setTextCursor(keep);
        break;
    }
    default:
        break;
    }
}

void TfrViewer::BrowseSelectedFiles() {
    if (!m_loaded.FileName.isEmpty() && d.Main)
        d.Main->BrowseFolder(QFileInfo(m_loaded.FileName).absolutePath());
}

// The printer dialog comes first; cancelling it prints nothing.
void TfrViewer::PrintSelected() {
    if (m_loaded.FileName.isEmpty())
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, d.Main ? d.Main->DialogParent() : this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    switch (ContentKind()) {
    case ckText:
        m_text->print(&printer);
        break;
    case ckFormattedText:
        m_rich->print(&printer);
        break;
    case ckHTML:
        m_html->print(&printer);
        break;
    case ckGraphics: {
        QPainter painter(&printer);
        const QImage& picture = m_graphics->Picture();
        const QRect page = painter.viewport();
        QSize size = picture.size();
        // Pictures are only scaled down, keeping their aspect ratio, e.g. 4000x3000 on a 2000x2800
        // page becomes 2000x1500; smaller ones print at their own size from the top left corner.
        if (size.width() > page.width() || size.height() > page.height())
            size.scale(page.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(0, 0), size), picture);
        break;
    }
    default:
        break;
    }
}

// Lists the loaded format first if it can save, then every other format of the same kind that can
// save; empty when nothing was loaded. The Save as filters follow this order.
QList<TBasicFileFormat*> TfrViewer::SaveFormats() const {
    QList<TBasicFileFormat*> list;
    TBasicFileFormat* loaded = m_loaded.Format;
    if (!loaded)
        return list;
    if (loaded->CanSave())
        list << loaded;
    for (int i = 0; i < formats().Count(); ++i) {
        TBasicFileFormat* f = formats().Items(i);
        if (f != loaded && f->Kind == loaded->Kind && f->CanSave())
            list << f;
    }
    return list;
}

void TfrViewer::SaveSelectedAs() {
    if (!CanSaveAs())
        return;
    // One dialog at a time; a second request brings the open one forward.
    if (m_saveDialog) {
        m_saveDialog->raise();
        m_saveDialog->activateWindow();
        return;
    }
    const QList<TBasicFileFormat*> writers = SaveFormats();
    QStringList filters;
    for (TBasicFileFormat* f : writers)
        filters << QtFilterEntry(*f);
    // Opened without a nested event loop of its own: the action that asked
    // returns at once, and whatever arrives meanwhile (a preview result, a
    // timer) can't run inside the dialog's loop and change what is saved.
    auto* dialog = new QFileDialog(d.Main ? d.Main->DialogParent() : this, lang(78, "Save as"));
    dialog->setObjectName(QStringLiteral("dlgViewerSaveAs"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(filters);
    dialog->setDirectory(QFileInfo(m_loaded.FileName).absolutePath());
    m_saveDialog = dialog;
    // What is shown now is what gets saved, even if another file comes in.
    const TLoadedFileInfo shown = m_loaded;
    connect(dialog, &QFileDialog::finished, this,
            [this, dialog, writers, filters, shown](int code) {
                if (code != QDialog::Accepted || dialog->selectedFiles().isEmpty())
                    return;
                const QString target = dialog->selectedFiles().constFirst();
                // If another file or format was loaded while the dialog was open, the save is
                // refused rather than writing different content.
                if (m_loaded.FileName != shown.FileName || m_loaded.Format != shown.Format) {
                    ShowMessageBox(langFmt(35, "The file %1 could not be saved.", {target}),
                                   lang(63, "Preview"), MB_OK | MB_ICONWARNING,
                                   d.Main ? d.Main->DialogParent() : this);
                    return;
                }
                // Filters and writers were built in the same order, so the filter index finds the
                // writer; an unknown filter gives null, which finishSaveAs reports.
                const int index = int(filters.indexOf(dialog->selectedNameFilter()));
                finishSaveAs(index >= 0 ? writers.value(index) : nullptr, target);
            });
    dialog->open();
}

// format is non-null only when it came from SaveFormats, which requires a loaded format, so
// m_loaded.Format can be queried below.
void TfrViewer::finishSaveAs(TBasicFileFormat* format, const QString& target) {
    QWidget* parent = d.Main ? d.Main->DialogParent() : this;
    if (!format) {
        ShowMessageBox(langFmt(103, "No format is known for the file %1.", {target}),
                       lang(37, "Error"), MB_OK | MB_ICONWARNING, parent);
        return;
    }
    // The user is asked if either the target format or the loaded one warns about conversion.
    if (format->WarnOnConversion() || m_loaded.Format->WarnOnConversion()) {
        QString question =
            lang(102, "Saving in this format may lose part of the formatting.\nContinue?");
        // A "#13" marker in the translated text becomes a line break.
        question.replace(QLatin1String("#13"), QLatin1String("\n"));
        if (ShowMessageBox(question, lang(101, "Conversion"), MB_YESNO | MB_ICONWARNING, parent) !=
            IDYES)
            return;
    }
    WriteShownContent(format, target);
}

// Writes the shown content to target. An existing target is first renamed to its backup name; if
// the write fails or throws, restore deletes the temporary file and renames the backup back, and
// only a successful write deletes the backup. With nothing shown it returns true without writing.
bool TfrViewer::WriteShownContent(TBasicFileFormat* format, const QString& target) {
    const TContentKind kind = ContentKind();
    if (kind == ckNone)
        return true;
    const QString backup = BackupName(target);
    bool backedUp = false;
    QString temp;
    auto restore = [&] {
        if (!temp.isEmpty())
            QFile::remove(temp);
        if (backedUp) {
            QFile::remove(target);
            QFile::rename(backup, target);
        }
    };
    try {
        if (QFileInfo::exists(target)) {
            // An older backup goes to the trash, where it can still be found.
            if (QFileInfo::exists(backup) && !QFile::moveToTrash(backup))
                QFile::remove(backup);
            // A failed rename stops the save before anything has been written.
            if (!QFile::rename(target, backup))
                throw EQRNFormatError(QStringLiteral("Cannot rename %1.").arg(target));
            backedUp = true;
        }
        QString writeTo = target;
        if (formats().AnyNeedsSafeCopy(target)) {
            temp = safeCopyName(target);
            if (temp.isEmpty())
                throw EQRNFormatError(QStringLiteral("No temporary file for %1.").arg(target));
            writeTo = temp;
        }
        bool ok = false;
        switch (kind) {
        case ckText:
            ok = format->SaveText(writeTo, *m_text);
            break;
        case ckFormattedText:
            if (auto* office = dynamic_cast<TBasicMSOfficeFormat*>(format))
                office->ChooseExportVariant = [this](const QStringList& names) {
                    TInputDialog dialog(d.Main ? d.Main->DialogParent() : this);
                    dialog.SetMode(1);
                    dialog.SetCaption(lang(78, "Save as"));
                    dialog.SetPrompt(lang(79, "Choose the format to save in:"));
                    dialog.SetItems(names);
                    dialog.SetItemIndex(0);
                    return dialog.Execute() ? dialog.ItemIndex() : -1;
                };
            ok = format->SaveFormattedText(writeTo, *m_rich);
            break;
        case ckGraphics:
            ok = m_graphics && format->SaveGraphics(writeTo, *m_graphics);
            break;
        default:
            ok = false;
            break;
        }
        // A write that went to a temporary file is moved over the target only after it succeeded.
        if (ok && !temp.isEmpty()) {
            QFile::remove(target);
            if (!QFile::rename(temp, target))
                throw EQRNFormatError(QStringLiteral("Cannot move the file to %1.").arg(target));
            // Cleared so that restore no longer treats the moved file as a leftover.
            temp.clear();
        }
        // A writer that returns false restores the backup but shows no message; only exceptions
        // reach the message box below.
        if (!ok) {
            restore();
            return false;
        }
        if (backedUp)
            QFile::remove(backup);
        return true;
    } catch (const std::exception& e) {
        restore();
        qWarning("Exception: %s", e.what());
        ShowMessageBox(langFmt(35, "The file %1 could not be saved.", {target}),
                       lang(63, "Preview"), MB_OK | MB_ICONWARNING,
                       d.Main ? d.Main->DialogParent() : this);
        return false;
    }
}

void TfrViewer::ZoomStep(bool zoomIn) {
    if (!m_graphics)
        return;
    // Each step multiplies or divides by 1.5, e.g. 1.0 becomes 1.5 and then 2.25, or 0.667 going
    // out.
    m_graphics->SetZoom(zoomIn ? m_graphics->Zoom() * 1.5 : m_graphics->Zoom() / 1.5);
}

// ---- header, parameters, configuration ------------------------------------------------

void TfrViewer::PrepareHeader(QPainter&, const QRect&, bool& drawCaption, bool) {
    // The default caption is switched off because PaintHeader draws the title itself.
    drawCaption = false;
}

// Draws the window title in white, indented 15 px, on one line, cut with an ellipsis on the right
// when it is too wide.
void TfrViewer::PaintHeader(QPainter& canvas, const QRect& rect, bool) {
    canvas.save();
    canvas.setPen(Qt::white);
    const QRect text(rect.left() + 15, rect.top(), rect.width() - 15, rect.height());
    canvas.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    canvas.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text.width()));
    canvas.restore();
}

// Stores only the fixed flag, as one byte of 1 or 0.
void TfrViewer::SaveParams(TRegIniStorage& storage) {
    CollectParams();
    const quint8 fixed = m_fixed ? 1 : 0;
    storage.WriteBinaryData(QStringLiteral("Params"), &fixed, 1);
}

void TfrViewer::LoadParams(TRegIniStorage& storage) {
    // A missing value means the frame is not fixed.
    m_fixed = false;
    if (!storage.ValueExists(QStringLiteral("Params")))
        return;
    quint8 fixed = 0;
    storage.ReadBinaryData(QStringLiteral("Params"), &fixed, 1);
    m_fixed = fixed != 0;
}

void TfrViewer::ApplyConfig(quint8 changes) {
    // Preview settings are applied only when the changes include ccPreview; a negative delay sets
    // an interval of 0 and stops the timer, and PreviewFileLater and PreviewClipLater then never
    // restart it.
    if ((changes & ccPreview) && d.Config) {
        m_delay = d.Config->Params.PreviewDelay;
        if (d.Timer && m_timer) {
            d.Timer->SetInterval(m_timer, qMax(0, m_delay));
            // A cleared delay means no automatic preview at all.
            if (m_delay < 0)
                d.Timer->Stop(m_timer);
        }
    }
    // The text look is applied again for every configuration change.
    applyTextLook();
}

void TfrViewer::LocalizeContents() {
    nameControls();
    // The caption goes back to the empty label's text only while no content is shown.
    if (!m_contentShown)
        SetFrameCaption(m_lbEmpty->text());
}

// Controls that do not exist yet are skipped; selectControl names each one when it creates it.
void TfrViewer::nameControls() {
    setAccessibleName(lang(kPreviewName, "Preview"));
    m_lbEmpty->setAccessibleName(lang(kNoPreviewName, "No preview"));
    if (m_text)
        m_text->setAccessibleName(lang(kTextPreviewName, "Text preview"));
    if (m_graphics)
        m_graphics->setAccessibleName(lang(kPicturePreviewName, "Picture preview"));
    if (m_rich)
        m_rich->setAccessibleName(lang(kRichPreviewName, "Rich text preview"));
    if (m_html)
        m_html->setAccessibleName(lang(kHtmlPreviewName, "HTML preview"));
}

} // namespace tessaro
