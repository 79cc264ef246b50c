#pragma once
// The viewing controls as the file formats see them. The controls themselves are
// widgets; the formats live in a library without widgets, so they talk to these
// roles and the widgets implement them.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tessaro {

// The graphics view (TGrEdit2). Every operation may throw EQRNFormatError when
// the picture library fails to read or write a file.
class TGraphicsView {
public:
    virtual ~TGraphicsView() = default;
    // Drops the floating copy and the selection, reads a BMP/DIB file, lays out.
    virtual void LoadBitmapFile(const QString& fileName) = 0;
    // The same, but the picture becomes a copy of `graphic`.
    virtual void SetGraphic(const QImage& graphic) = 0;
    // The whole picture.
    virtual void CopyPictureTo(QImage& graphic) const = 0;
    // Drops the floating copy and the selection and makes the picture a bitmap of
    // `size` filled with the background colour, for the caller to draw into;
    // the caller then calls PictureDrawn.
    virtual QImage& BeginDirectDrawing(const QSize& size) = 0;
    virtual void PictureDrawn() = 0;
    virtual void SaveBitmapFile(const QString& fileName) = 0;
    virtual QSize PictureSize() const = 0;
};

// The plain-text editor: a list of lines.
class TTextEditorView {
public:
    virtual ~TTextEditorView() = default;
    virtual QStringList Lines() const = 0;
    virtual void SetLines(const QStringList& lines) = 0;
};

// The rich-text control: its lines object reads and writes whole RTF files.
class TRichTextView {
public:
    virtual ~TRichTextView() = default;
    virtual void LoadRtfFile(const QString& fileName) = 0;
    virtual void SaveRtfFile(const QString& fileName) = 0;
    // The same from and into memory; `source` names the content in messages.
    virtual void LoadRtf(const QByteArray& rtf, const QString& source) = 0;
    virtual QByteArray Rtf() const = 0;
};

// The read-only HTML view.
class TBrowserView {
public:
    virtual ~TBrowserView() = default;
    virtual void Navigate(const QString& fileName) = 0;
};

} // namespace tessaro
