#pragma once
// The preview frame: shows one file at a time, the file of a clip or a file
// picked in the files browser, in one of four read-only viewing controls made
// on first use: a plain-text editor, the graphics view, a rich-text view and an
// HTML view. The format registry decides which formats claim the file and
// loads it; the reading itself runs on a worker thread (TPreviewLoader) and the
// control takes the result in one step, so a big picture or a long document
// never holds up the window, and selecting another clip abandons the old work.
//
// For the main window: create the frame with TfrViewerDeps, load its "Viewer"
// parameters, dock it. Forward automatic previews with PreviewClipLater /
// PreviewFileLater and explicit ones with ShowClip / ShowFile (after
// ForgetLoaded when the user asked for a conversion). The files browser's entry
// is PreviewFileLater(path, size) for a selection and ShowFile(path, ask) for
// "View" / "View as".

#include "docking/ui/hform.h"
#include "viewer/formats/qrnformats.h"

#include <QDateTime>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;

namespace tessaro {

class TClip;
class TConfig;
class TLocalTimer;
class TMainServices;
class TGrEdit2;
class TTextViewer;
class TRichTextViewer;
class THtmlViewer;
class TPreviewLoader;
struct TPreviewResult;

enum TContentKind : quint8 {
    ckText = 0,
    ckFormattedText = 1,
    ckGraphics = 2,
    ckHTML = 3,
    ckNone = 4,
};

struct TfrViewerDeps {
    // Status line, progress, context menus, actions, dialog parent.
    TMainServices* Main = nullptr;
    // Preview settings, interface elements, temporary files; may be null (tests).
    TConfig* Config = nullptr;
    // The automatic-preview timer; without one automatic previews never fire.
    TLocalTimer* Timer = nullptr;
    // Null: the process's registry.
    TQRNFormatsList* Formats = nullptr;
    // Esc in a viewing control.
    std::function<void()> Minimize;
    // Whether a file lies on a removable volume; unassigned: QStorageInfo.
    std::function<bool(const QString& fileName)> IsRemovable;
};

struct TLoadedFileInfo {
    QString FileName;
    qint64 Size = 0;
    QDateTime Created;
    QDateTime Modified;
    QDateTime Accessed;
    TBasicFileFormat* Format = nullptr;
};

class TfrViewer : public THForm {
    Q_OBJECT
public:
    explicit TfrViewer(const TfrViewerDeps& deps, QWidget* parent = nullptr);
    ~TfrViewer() override;

    // --- requests
    // A file selected in the browser; `size` in bytes.
    void PreviewFileLater(const QString& fileName, qint64 size);
    void PreviewClipLater(TClip* clip);
    void ShowFile(const QString& fileName, bool ask);
    void ShowClip(TClip* clip, bool ask);
    void ForgetLoaded() { m_loaded.Size = 0; }
    TContentKind ContentKind() const;
    void ZoomStep(bool zoomIn);
    bool Fixed() const { return m_fixed; }
    void SetFixed(bool fixed) { m_fixed = fixed; }

    // --- frame protocol
    void SelectAll() override;
    void Deselect() override;
    void RefreshContents() override;
    bool CanRefresh() override { return true; }
    void ShellOpenSelected() override;
    bool CanShellOpen() override { return !m_loaded.FileName.isEmpty(); }
    void CopySelected() override;
    bool CanCopy() override;
    void PasteSelected() override { CopySelected(); }
    void BrowseSelectedFiles() override;
    void PrintSelected() override;
    bool CanPrint() override { return !m_loaded.FileName.isEmpty(); }
    void SaveSelectedAs() override;
    bool CanSaveAs() override { return !m_loaded.FileName.isEmpty() && m_loaded.Format; }
    void PaintHeader(QPainter& canvas, const QRect& rect, bool active) override;
    void PrepareHeader(QPainter& canvas, const QRect& rect, bool& drawCaption,
                       bool active) override;
    void SaveParams(TRegIniStorage& storage) override;
    void LoadParams(TRegIniStorage& storage) override;
    void ApplyConfig(quint8 changes) override;
    void LocalizeContents() override;

    // Writes what is shown into `target` through `format`, keeping a backup of
    // an existing file until the write succeeded. False after an error, which
    // was shown to the user.
    bool WriteShownContent(TBasicFileFormat* format, const QString& target);
    // The save dialog's entries: the loaded format first when it can write, then
    // every other writer of the same kind in registry order.
    QList<TBasicFileFormat*> SaveFormats() const;

    // The save dialog while it is open (tests drive it).
    QWidget* SaveDialog() const { return m_saveDialog; }

    // --- parts, for the main window and tests
    const TLoadedFileInfo& Loaded() const { return m_loaded; }
    TTextViewer* TextViewer() const;
    TGrEdit2* GraphicsView() const;
    TRichTextViewer* RichTextViewer() const;
    THtmlViewer* HtmlViewer() const;
    QWidget* ShownWidget() const;
    TPreviewLoader* Loader() const { return m_loader; }
    // True while a file is being read for the preview.
    bool Loading() const;
    // Esc while a file is being read: the read is abandoned (a decoder that
    // loops over rows stops at its next row) and the frame keeps showing what
    // it showed before.
    void CancelLoad();
    int TimerHandle() const { return m_timer; }
    QString EmptyText() const;

Q_SIGNALS:
    // A file was shown (or its load failed: `error` not empty).
    void shown(const QString& fileName, const QString& error);
    // The user cancelled the load of this file.
    void loadCancelled(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TRequest {
        QString File;    // what the user selected (a clip's file, a browser file)
        QString Caption; // the frame caption once shown
        bool Ask = false;
        bool Explicit = false;
    };
    void firePending();
    void showRequest(const TRequest& request);
    bool needsReload(const QString& fileName) const;
    void rememberLoaded(TBasicFileFormat* format, const QString& fileName);
    void loadWith(TBasicFileFormat* format, const QString& readFile, const TRequest& request,
                  const QString& temporaryCopy);
    void applyResult(const std::shared_ptr<TPreviewResult>& result, TBasicFileFormat* format,
                     const TRequest& request);
    void selectControl(TFormatKind kind);
    QWidget* controlFor(TFormatKind kind) const;
    void setupControl(QWidget* control, const char* menuName);
    void applyTextLook();
    TRequest clipRequest(TClip* clip) const;
    TQRNFormatsList& formats() const;
    QString safeCopyName(const QString& fileName) const;
    void reportError(const QString& message, bool explicitRequest);
    void nameControls();
    void finishSaveAs(TBasicFileFormat* format, const QString& target);

    TfrViewerDeps d;
    QLabel* m_lbEmpty = nullptr;
    bool m_fixed = false;
    int m_timer = 0;
    TRequest m_pending;
    TRequest m_inFlight; // the load under way, if any
    bool m_contentShown = false;
    TFormatKind m_shownControl = fkText;
    bool m_browserUsable = true;
    QPointer<TTextViewer> m_text;
    QPointer<TGrEdit2> m_graphics;
    QPointer<TRichTextViewer> m_rich;
    QPointer<THtmlViewer> m_html;
    QPointer<QWidget> m_saveDialog;
    TLoadedFileInfo m_loaded;
    TPreviewLoader* m_loader = nullptr;
    int m_delay = 500;
    bool m_cursorHeld = false;
};

// "Description (*.a *.b)": a Qt file-dialog filter for a format.
QString QtFilterEntry(const TBasicFileFormat& format);
// report.rtf -> report.~rtf; a name without extension gets ".~".
QString BackupName(const QString& fileName);

} // namespace tessaro
