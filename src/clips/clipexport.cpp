/*
 * Saves a clip as a file the user names and offers the file-dialog filters for it. SaveClipToFile
 * picks the output from the lower-cased extension. It reads text kinds through ClipTextBytes and
 * the graphic of bitmaps and metafiles. EncodeClipPicture loads, encodes and releases a graphic in
 * one call, so the full picture is held only while it runs. Nothing reaches
 * platform::writeFileAtomic unless the data was read.
 */
#include "clips/clipexport.h"

#include "clips/cliptexts.h"

#include "platform/fileio.h"
#include "richtext/richtextconverter.h"
#include "viewer/metafile/metafileplayer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

namespace tessaro {
namespace {

// Read at each use: the filters follow a language switch.
QStringList pictureFilters() {
    return {LangText(kFilterPng, "PNG image (*.png)"),
            LangText(kFilterJpeg, "JPEG image (*.jpg *.jpeg)"),
            LangText(kFilterBmp, "BMP image (*.bmp)")};
}

QString textFilter() {
    return LangText(kFilterText, "Text file (*.txt)");
}

// A null image gives false before the writer is asked, so an unreadable graphic never counts as
// encoded.
bool encodePicture(const QImage& image, const QByteArray& format, QByteArray& out) {
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return !image.isNull() && writer.write(image);
}

} // namespace

QByteArray ClipTextBytes(const TClip& clip, bool* ok) {
    QByteArray data = readWholeFile(clip.ClipPath(), ok);
    // Everything from the first zero on is cut, so stored "ab\0" comes back as "ab".
    const qsizetype zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    return data;
}

QStringList ClipSaveFilters(const TClip& clip) {
    switch (clip.Kind) {
    case ctText:
        return {textFilter()};
    case ctRTF:
        return {LangText(kFilterRichText, "Rich text (*.rtf)"), textFilter()};
    case ctBitmap:
        return pictureFilters();
    case ctMetafile:
        // The metafile's own format leads, EMF or WMF by IsEnhanced, followed by the three picture
        // filters.
        return QStringList{static_cast<const TMetafileClip&>(clip).IsEnhanced()
                               ? LangText(kFilterEnhancedMetafile, "Enhanced metafile (*.emf)")
                               : LangText(kFilterWindowsMetafile, "Windows metafile (*.wmf)")} +
               pictureFilters();
    case ctFiles:
        return {LangText(kFilterFileList, "List of files (*.txt)")};
    // ctNone and unknown kinds get no filters.
    default:
        return {};
    }
}

bool EncodeClipPicture(TClip& clip, const QByteArray& format, QByteArray& out) {
    bool ok = false;
    if (clip.Kind == ctBitmap) {
        auto& gr = static_cast<TGrClip&>(clip);
        gr.LoadGraphic();
        ok = encodePicture(gr.Graphic, format, out);
        gr.ReleaseGraphic();
    } else if (clip.Kind == ctMetafile) {
        auto& mf = static_cast<TMetafileClip&>(clip);
        mf.LoadGraphic();
        // The header supplies the size to render at; an empty Graphic gives an invalid header and
        // so false without rendering.
        const TMetafileHeader header = TMetafilePlayer::readHeader(mf.Graphic);
        ok = header.isValid() &&
             encodePicture(TMetafilePlayer::render(mf.Graphic, header.size), format, out);
        mf.ReleaseGraphic();
    }
    return ok;
}

bool SaveClipToFile(TClip& clip, RichTextConverter& rich, const QString& fileName, QString* error) {
    // A null `error` points at a local, so each failure path can assign it without checking.
    QString ignored;
    if (!error)
        error = &ignored;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    const bool picture = ext == QLatin1String("png") || ext == QLatin1String("jpg") ||
                         ext == QLatin1String("jpeg") || ext == QLatin1String("bmp");
    // Both JPEG extensions become "jpg"; others pass as written, so "Photo.PNG" gives "png".
    const QByteArray pictureFormat = ext == QLatin1String("jpeg") ? "jpg" : ext.toLatin1();
    bool ok = false;
    QByteArray out;
    switch (clip.Kind) {
    case ctText:
        out = ClipTextBytes(clip, &ok);
        break;
    case ctFiles:
        // The clip keeps one path per CR LF line; the saved list uses this system's ends.
        for (const QByteArray& line : ClipTextBytes(clip, &ok).split('\n'))
            if (const QByteArray path = line.endsWith('\r') ? line.chopped(1) : line;
                !path.isEmpty())
                out += path + '\n';
        break;
    case ctRTF: {
        const QByteArray rtf = ClipTextBytes(clip, &ok);
        // Only the .rtf extension keeps the RTF bytes; any other extension gets the converter's
        // plain text, and a failed load fails the save.
        if (ok && ext == QLatin1String("rtf")) {
            out = rtf;
        } else if (ok) {
            ok = rich.loadRtf(rtf);
            out = rich.plainText().toUtf8();
        }
        break;
    }
    case ctBitmap: {
        if (!picture) {
            *error =
                LangText(kPictureSaveFormats, "A picture can be saved as PNG, JPEG or BMP only.");
            return false;
        }
        ok = EncodeClipPicture(clip, pictureFormat, out);
        break;
    }
    case ctMetafile: {
        auto& mf = static_cast<TMetafileClip&>(clip);
        const bool enhanced = mf.IsEnhanced();
        // The extension must match the kind: an enhanced metafile named "x.wmf" has own and
        // picture both false and is refused.
        const bool own = ext == QLatin1String(enhanced ? "emf" : "wmf");
        if (!own && !picture) {
            *error = enhanced ? LangText(kEnhancedMetafileSaveFormats,
                                         "This metafile can be saved as EMF, PNG, JPEG or BMP.")
                              : LangText(kWindowsMetafileSaveFormats,
                                         "This metafile can be saved as WMF, PNG, JPEG or BMP.");
            return false;
        }
        if (own) {
            mf.LoadGraphic();
            out = mf.Graphic;
            // An empty Graphic, left by an unreadable or unknown file, fails the save.
            ok = !out.isEmpty();
            mf.ReleaseGraphic();
        } else {
            ok = EncodeClipPicture(clip, pictureFormat, out);
        }
        break;
    }
    default:
        break;
    }
    // Unknown kinds reach here from the default branch with ok still false.
    if (!ok) {
        *error = LangText(kClipDataUnreadable, "The clip's data cannot be read.");
        return false;
    }
    return platform::writeFileAtomic(fileName, out, error, 0644);
}

} // namespace tessaro
