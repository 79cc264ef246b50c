#include "clips/ui/clipprint.h"

#include "clips/clip.h"
#include "clips/clipexport.h"
#include "localization/localizator.h"
#include "richtext/richtextconverter.h"
#include "viewer/metafile/metafileplayer.h"

#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

namespace tessaro {
namespace {

constexpr int kPrinterNotStarted = 191;
constexpr int kClipNotPrintable = 192;
constexpr int kClipUnreadable = 193;

// A trial begin() would send an empty job to a real printer; the printer's
// state after the job tells whether it could be started.
bool printDocument(QTextDocument& document, QPrinter& printer, QString* error) {
    document.print(&printer);
    if (printer.printerState() != QPrinter::Error)
        return true;
    *error = LangText(kPrinterNotStarted, "The printer could not be started.");
    return false;
}
// `size` shrunk to the page when it does not fit, centred at the top.
QRectF fitted(QSizeF size, const QRectF& page) {
    if (size.isEmpty())
        return {};
    if (size.width() > page.width() || size.height() > page.height())
        size.scale(page.size(), Qt::KeepAspectRatio);
    return QRectF(page.left() + (page.width() - size.width()) / 2, page.top(), size.width(),
                  size.height());
}

} // namespace

bool PrintClip(TClip& clip, RichTextConverter& rich, QPrinter& printer, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    bool ok = false;
    switch (clip.Kind) {
    case ctText: {
        const QByteArray text = ClipTextBytes(clip, &ok);
        if (!ok)
            break;
        QTextDocument document;
        document.setPlainText(QString::fromUtf8(text));
        return printDocument(document, printer, error);
    }
    case ctRTF: {
        const QByteArray rtf = ClipTextBytes(clip, &ok);
        if (!ok || !rich.loadRtf(rtf)) {
            ok = false;
            break;
        }
        std::unique_ptr<QTextDocument> document(rich.document()->clone());
        return printDocument(*document, printer, error);
    }
    case ctFiles: {
        const QByteArray list = readWholeFile(clip.ClipPath(), &ok);
        if (!ok)
            break;
        QTextDocument document;
        document.setPlainText(QString::fromUtf8(list).trimmed());
        return printDocument(document, printer, error);
    }
    case ctBitmap:
    case ctMetafile: {
        QImage image;
        QByteArray metafile;
        if (clip.Kind == ctBitmap) {
            auto& gr = static_cast<TGrClip&>(clip);
            gr.LoadGraphic();
            image = gr.Graphic;
            gr.ReleaseGraphic();
            ok = !image.isNull();
        } else {
            auto& mf = static_cast<TMetafileClip&>(clip);
            mf.LoadGraphic();
            metafile = mf.Graphic;
            mf.ReleaseGraphic();
            ok = TMetafilePlayer::readHeader(metafile).isValid();
        }
        if (!ok)
            break;
        QPainter painter;
        if (!painter.begin(&printer)) {
            *error = LangText(kPrinterNotStarted, "The printer could not be started.");
            return false;
        }
        const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
        const QRectF area(QPointF(0, 0), page.size());
        // Pictures print at their screen size when they fit, else shrink to the page.
        const qreal scale = printer.resolution() / 96.0;
        if (!image.isNull()) {
            painter.drawImage(fitted(QSizeF(image.size()) * scale, area), image);
        } else {
            const QSizeF size = TMetafilePlayer::readHeader(metafile).size;
            TMetafilePlayer::play(metafile, painter, fitted(size * scale, area));
        }
        return painter.end();
    }
    default:
        *error = LangText(kClipNotPrintable, "This kind of clip cannot be printed.");
        return false;
    }
    *error = LangText(kClipUnreadable, "The clip's data cannot be read.");
    return false;
}

} // namespace tessaro
