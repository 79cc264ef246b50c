#include "viewer/ui/previewloader.h"

#include "richtext/rtfreader.h"
#include "viewer/formats/qrnformatsdecoders.h"
#include "viewer/formats/viewertexts.h"
#include "viewer/ui/viewcontrols.h"

#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>
#include <QThread>

namespace tessaro {

namespace {

class TCaptureText final : public TTextEditorView {
public:
    QStringList Lines() const override { return FLines; }
    void SetLines(const QStringList& lines) override { FLines = lines; }
    QStringList FLines;
};

class TCaptureGraphics final : public TGraphicsView {
public:
    void LoadBitmapFile(const QString& fileName) override {
        TQtPictureDecoder decoder("bmp");
        SetGraphic(decoder.Decode(fileName));
    }
    void SetGraphic(const QImage& graphic) override {
        // The format the graphics view keeps, so that handing over copies nothing.
        FPicture = graphic.convertToFormat(graphic.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                     : QImage::Format_RGB32);
    }
    void CopyPictureTo(QImage& graphic) const override { graphic = FPicture.copy(); }
    QImage& BeginDirectDrawing(const QSize& size) override {
        FPicture = QImage(size.isValid() ? size : QSize(), QImage::Format_RGB32);
        // Drawings (metafiles, slides' own fill aside) are made for white paper.
        FPicture.fill(Qt::white);
        return FPicture;
    }
    void PictureDrawn() override {}
    void SaveBitmapFile(const QString& fileName) override {
        throw EQRNFormatError::forFile("File %1 cannot be saved.", fileName);
    }
    QSize PictureSize() const override { return FPicture.size(); }
    QImage FPicture;
};

class TCaptureRichText final : public TRichTextView {
public:
    ~TCaptureRichText() override { delete FDocument; }
    void LoadRtfFile(const QString& fileName) override {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EQRNFormatError(LangText(kCannotOpenFile, "Cannot open file %s: %s",
                                           {fileName, file.errorString()}));
        LoadRtf(file.readAll(), fileName);
    }
    void LoadRtf(const QByteArray& rtf, const QString& source) override {
        // Built and laid out here, on the worker, so that the control only
        // has to take it.
        auto doc = std::make_unique<QTextDocument>();
        RtfReader reader;
        if (!reader.read(rtf, doc.get()))
            throw EQRNFormatError(
                LangText(kCannotReadFile, "File %s cannot be read: %s", {source, reader.error()}));
        delete FDocument;
        FDocument = doc.release();
    }
    void SaveRtfFile(const QString& fileName) override {
        throw EQRNFormatError::forFile("File %1 cannot be saved.", fileName);
    }
    QByteArray Rtf() const override { return {}; }
    QTextDocument* FDocument = nullptr;
};

class TCaptureBrowser final : public TBrowserView {
public:
    void Navigate(const QString& fileName) override {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EQRNFormatError(LangText(kCannotOpenFile, "Cannot open file %s: %s",
                                           {fileName, file.errorString()}));
        FBytes = file.readAll();
    }
    QByteArray FBytes;
};

} // namespace

TPreviewResult::~TPreviewResult() {
    delete Document;
}

std::shared_ptr<TPreviewResult> LoadPreview(TBasicFileFormat& format, TFormatKind kind,
                                            const QString& fileName, QThread* guiThread) {
    auto result = std::make_shared<TPreviewResult>();
    result->Kind = kind;
    try {
        switch (kind) {
        case fkText: {
            TCaptureText view;
            format.LoadAsText(fileName, view);
            result->Text = view.FLines.join(QLatin1Char('\n'));
            // The editor's document is built here: splitting a big text into
            // blocks is the costly part, and the editor lays out only what it
            // shows once it has the document.
            auto* doc = new QTextDocument;
            doc->setDocumentLayout(new QPlainTextDocumentLayout(doc));
            doc->setPlainText(result->Text);
            doc->moveToThread(guiThread);
            result->Document = doc;
            break;
        }
        case fkGraphics: {
            TCaptureGraphics view;
            format.LoadAsGraphics(fileName, view, result->Info);
            result->Picture = std::move(view.FPicture);
            break;
        }
        case fkFormattedText: {
            TCaptureRichText view;
            format.LoadAsFormattedText(fileName, view, result->Info);
            if (!view.FDocument)
                view.FDocument = new QTextDocument;
            // Handed to the GUI thread, where the control lays it out.
            view.FDocument->moveToThread(guiThread);
            result->Document = view.FDocument;
            view.FDocument = nullptr;
            break;
        }
        case fkHTML: {
            TCaptureBrowser view;
            format.LoadAsHTML(fileName, view, result->Info);
            // The page's own charset decides; the file name says what its relative
            // links mean.
            result->Html = DecodeHtml(view.FBytes);
            result->Text = fileName;
            break;
        }
        }
    } catch (const std::exception& e) {
        result->Error = QString::fromUtf8(e.what());
    } catch (...) {
        result->Error = QStringLiteral("unknown error");
    }
    return result;
}

TPreviewLoader::TPreviewLoader(QObject* parent) : QObject(parent) {
    m_pool.setMaxThreadCount(1);
    // A load can take long (Ghostscript, a converter); the worker stays ready
    // for the next selection.
    m_pool.setExpiryTimeout(-1);
}

TPreviewLoader::~TPreviewLoader() {
    Abandon();
    m_pool.clear();
    m_pool.waitForDone();
}

quint64 TPreviewLoader::Start(TBasicFileFormat* format, TFormatKind kind, const QString& fileName,
                              TPreviewCallback done, std::function<void()> cleanup) {
    const quint64 generation = ++m_generation;
    QThread* gui = thread();
    ++m_running;
    m_pool.start([this, gui, generation, format, kind, fileName, done = std::move(done),
                  cleanup = std::move(cleanup)] {
        std::shared_ptr<TPreviewResult> result;
        // A request that another one overtook before it began is not worth reading.
        if (generation == m_generation) {
            // Long work (a converter) stops early once another request came.
            TLoadAbandonScope scope([this, generation] { return generation != m_generation; });
            result = LoadPreview(*format, kind, fileName, gui);
        }
        if (cleanup)
            cleanup();
        --m_running;
        if (!result)
            return;
        result->Generation = generation;
        QMetaObject::invokeMethod(
            this,
            [this, result, done] {
                if (result->Generation == m_generation)
                    done(result);
            },
            Qt::QueuedConnection);
    });
    return generation;
}

} // namespace tessaro
