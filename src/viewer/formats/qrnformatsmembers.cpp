#include "viewer/formats/qrnformatsmembers.h"

#include "viewer/formats/builtindecoders.h"

#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>

#include <type_traits>

#ifdef TESSARO_HAVE_METAFILE_PLAYER
#include "viewer/formats/viewertexts.h"
#include "viewer/metafile/metafileplayer.h"
#endif

namespace tessaro {

namespace {

const char* const kSizeInfo = "%1: %2x%3";
const char* const kSizeInfoNoColon = "%1 %2x%3";

QString sizeInfo(const char* pattern, const QString& description, QSize size) {
    return QString::fromLatin1(pattern).arg(description).arg(size.width()).arg(size.height());
}

std::unique_ptr<TPictureDecoder> builtin(TBytesDecoder decode) {
    return std::make_unique<TBuiltinPictureDecoder>(decode);
}

// GraphicsMagick's coders are not asked for here: that would load the library
// at every start. A coder an unusual build lacks says so when a file is opened.
template <class Decoder> std::unique_ptr<TPictureDecoder> make(const char* name) {
    return std::make_unique<Decoder>(QByteArray(name));
}

// Runs at the end of a drawing load whatever happened while drawing.
struct DrawingDone {
    const TBasicFileFormat& format;
    TGraphicsView& view;
    ~DrawingDone() {
        format.ReportProgress(100);
        view.PictureDrawn();
    }
};

} // namespace

QString DescriptionForSample(const QString& sampleName) {
    static QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(sampleName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QString();
    return type.comment().left(80);
}

TBMPFormat::TBMPFormat() {
    Extensions = QStringLiteral("bmp,dib,rle");
    Kind = fkGraphics;
    Description = DescriptionForSample(QStringLiteral("file1.bmp"));
    FCanSave = true;
}

void TBMPFormat::LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) {
    view.LoadBitmapFile(fileName);
    info = sizeInfo(kSizeInfo, Description, view.PictureSize());
}

bool TBMPFormat::SaveGraphics(const QString& fileName, TGraphicsView& view) {
    view.SaveBitmapFile(fileName);
    return true;
}

TRTFFormat::TRTFFormat() {
    Extensions = QStringLiteral("rtf");
    Kind = fkFormattedText;
    Description = DescriptionForSample(QStringLiteral("file1.rtf"));
    FCanSave = true;
}

void TRTFFormat::LoadAsFormattedText(const QString& fileName, TRichTextView& view, QString& info) {
    view.LoadRtfFile(fileName);
    info.clear();
    ReportProgress(100);
}

bool TRTFFormat::SaveFormattedText(const QString& fileName, TRichTextView& view) {
    view.SaveRtfFile(fileName);
    ReportProgress(100);
    return true;
}

TImageFileFormat::TImageFileFormat(std::unique_ptr<TPictureDecoder> decoder, QString infoPattern)
    : FDecoder(std::move(decoder)), FInfoPattern(std::move(infoPattern)) {
    Kind = fkGraphics;
}

void TImageFileFormat::LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) {
    if (!FDecoder)
        throw EQRNFormatError::forFile("File %1 cannot be loaded as graphics.", fileName);
    const QImage image = FDecoder->Decode(fileName);
    view.SetGraphic(image);
    info = sizeInfo(FInfoPattern.toLatin1().constData(), Description, image.size());
    ReportProgress(100);
}

TJPEGFormat::TJPEGFormat() : TImageFileFormat(make<TQtPictureDecoder>("jpeg"), kSizeInfo) {
    Extensions = QStringLiteral("jpg,jpeg");
    Description = DescriptionForSample(QStringLiteral("file1.jpg"));
    FCanSave = true;
}

bool TJPEGFormat::SaveGraphics(const QString& fileName, TGraphicsView& view) {
    QImage picture;
    view.CopyPictureTo(picture);
    QImageWriter writer(fileName, "jpeg");
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32)))
        throw EQRNFormatError(LangText(kCannotWriteFile, "File %s cannot be written: %s",
                                       {fileName, writer.errorString()}));
    ReportProgress(100);
    return true;
}

THTMLFormat::THTMLFormat() {
    Extensions = QStringLiteral("htm,html,htx,shtml,ohtml,dhtml,asp,php,php3,php4,mht,pl");
    Kind = fkHTML;
    Description = DescriptionForSample(QStringLiteral("file1.htm"));
}

void THTMLFormat::LoadAsHTML(const QString& fileName, TBrowserView& view, QString& info) {
    view.Navigate(fileName);
    info.clear();
}

TIconFormat::TIconFormat() {
    Extensions = QStringLiteral("ico");
    Kind = fkGraphics;
    Description = DescriptionForSample(QStringLiteral("file1.ico"));
}

void TIconFormat::LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) {
    const QImage icon = FIcon.Decode(fileName);
    info.clear();
    QImage& bitmap = view.BeginDirectDrawing(icon.size());
    {
        QPainter painter(&bitmap);
        painter.drawImage(0, 0, icon);
    }
    view.PictureDrawn();
}

TBasicExGraphicsFormat::TBasicExGraphicsFormat(const char* extensions, const char* sampleName,
                                               std::unique_ptr<TPictureDecoder> decoder)
    : TImageFileFormat(std::move(decoder), kSizeInfo) {
    Extensions = QString::fromLatin1(extensions);
    Description = DescriptionForSample(QString::fromLatin1(sampleName));
    FWarnOnConversion = true;
}

// Debian's picture library has no reader for Photoshop, Paint Shop Pro and
// Animator pictures; they have decoders of their own here. A member whose
// library coder the installed build leaves out refuses to load, as the base does.
TPCXFormat::TPCXFormat()
    : TBasicExGraphicsFormat("pcx,pcc,scr", "file1.pcx", make<TMagickPictureDecoder>("PCX")) {}
TPNGFormat::TPNGFormat()
    : TBasicExGraphicsFormat("png", "file1.png", make<TQtPictureDecoder>("png")) {}
TEPSFormat::TEPSFormat()
    : TBasicExGraphicsFormat("eps", "file1.eps",
                             TGhostscriptPictureDecoder::Available()
                                 ? std::make_unique<TGhostscriptPictureDecoder>()
                                 : nullptr) {}
TPSPFormat::TPSPFormat() : TBasicExGraphicsFormat("psp", "file1.psp", builtin(DecodePSPPicture)) {}
TPSDFormat::TPSDFormat()
    : TBasicExGraphicsFormat("psd,pdd", "file1.psd", builtin(DecodePSDPicture)) {}
TRLAFormat::TRLAFormat()
    : TBasicExGraphicsFormat("rla,rpf", "file1.rla", make<TMagickPictureDecoder>("RLA")) {}
TCUTFormat::TCUTFormat()
    : TBasicExGraphicsFormat("cut", "file1.cut", make<TMagickPictureDecoder>("CUT")) {}
TPPMFormat::TPPMFormat()
    : TBasicExGraphicsFormat("ppm,pgm,pbm", "file1.ppm", make<TQtPictureDecoder>("ppm")) {}
TPCDFormat::TPCDFormat()
    : TBasicExGraphicsFormat("pcd", "file1.pcd", make<TMagickPictureDecoder>("PCD")) {}
TTargaFormat::TTargaFormat()
    : TBasicExGraphicsFormat("tga,vst,icb,vda,win", "file1.tga",
                             make<TMagickPictureDecoder>("TGA")) {}
TTiffFormat::TTiffFormat()
    : TBasicExGraphicsFormat("tif,tiff", "file1.tif", make<TQtPictureDecoder>("tiff")) {}
TAutodeskFormat::TAutodeskFormat()
    : TBasicExGraphicsFormat("cel,pic", "file1.cel", builtin(DecodeCELPicture)) {}
TSGIFormat::TSGIFormat()
    : TBasicExGraphicsFormat("sgi,bw,rgb,rgba", "file1.sgi", make<TMagickPictureDecoder>("SGI")) {}

TGIFFormat::TGIFFormat() : TImageFileFormat(make<TQtPictureDecoder>("gif"), kSizeInfo) {
    Extensions = QStringLiteral("gif");
    Description = DescriptionForSample(QStringLiteral("file1.gif"));
    FCanSave = true;
}

bool TGIFFormat::SaveGraphics(const QString& fileName, TGraphicsView& view) {
    QImage picture;
    view.CopyPictureTo(picture);
    if (!WriteGifFile(fileName, picture))
        throw EQRNFormatError(QStringLiteral("File %1 cannot be written.").arg(fileName));
    ReportProgress(100);
    return true;
}

TMetafileFormat::TMetafileFormat() {
    Extensions = QStringLiteral("emf,wmf");
    Kind = fkGraphics;
    Description = DescriptionForSample(QStringLiteral("file1.wmf"));
    FWarnOnConversion = true;
}

void TMetafileFormat::LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) {
#ifdef TESSARO_HAVE_METAFILE_PLAYER
    const QByteArray bytes = ReadPictureFile(fileName);
    const TMetafileHeader header = TMetafilePlayer::readHeader(bytes);
    if (!header.isValid())
        throw EQRNFormatError(
            QStringLiteral("File %1 cannot be read: it is no metafile.").arg(fileName));
    CheckPictureSize(fileName, header.size.width(), header.size.height());
    info = sizeInfo(kSizeInfoNoColon, Description, header.size);
    QImage& bitmap = view.BeginDirectDrawing(header.size);
    DrawingDone done{*this, view};
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A damaged record stops playing; what was drawn before it stays shown.
    TMetafilePlayer::play(bytes, painter, QRectF(QPointF(0, 0), QSizeF(header.size)));
#else
    TBasicFileFormat::LoadAsGraphics(fileName, view, info);
#endif
}

TSLDFormat::TSLDFormat() {
    Extensions = QStringLiteral("sld");
    Kind = fkGraphics;
    Description = DescriptionForSample(QStringLiteral("file1.sld"));
    FWarnOnConversion = true;
}

void TSLDFormat::LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) {
    const QByteArray bytes = ReadPictureFile(fileName);
    const QSize size = SlideSize(bytes, fileName);
    CheckPictureSize(fileName, size.width(), size.height());
    info = sizeInfo(kSizeInfoNoColon, Description, size);
    QImage& bitmap = view.BeginDirectDrawing(size);
    DrawingDone done{*this, view};
    // Slides are drawn on black, as in the program that made them.
    bitmap.fill(Qt::black);
    QPainter painter(&bitmap);
    // A damaged record stops drawing; what was drawn before it stays shown.
    DrawSlide(bytes, fileName, painter);
}

TSFFFormat::TSFFFormat() {
    Extensions = QStringLiteral("sff");
    Kind = fkGraphics;
    Description = DescriptionForSample(QStringLiteral("file1.sff"));
    FWarnOnConversion = true;
}

void TSFFFormat::LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) {
    const QImage page = DecodeSFFPicture(ReadPictureFile(fileName), fileName);
    info = sizeInfo(kSizeInfoNoColon, Description, page.size());
    QImage& bitmap = view.BeginDirectDrawing(page.size());
    DrawingDone done{*this, view};
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, page);
}

TASCIIFormat::TASCIIFormat() {
    Extensions = QStringLiteral("*");
    Kind = fkText;
    Description = QStringLiteral("ASCII text");
    FCanSave = true;
}

void FillFormatsRegistry(TQRNFormatsList& list) {
    list.Add(std::make_unique<TBMPFormat>());
    list.Add(std::make_unique<TRTFFormat>());
    list.Add(std::make_unique<TJPEGFormat>());
    list.Add(std::make_unique<THTMLFormat>());
    list.Add(std::make_unique<TIconFormat>());
    list.Add(std::make_unique<TPCXFormat>());
    list.Add(std::make_unique<TPNGFormat>());
    list.Add(std::make_unique<TEPSFormat>());
    list.Add(std::make_unique<TPSPFormat>());
    list.Add(std::make_unique<TPSDFormat>());
    list.Add(std::make_unique<TRLAFormat>());
    list.Add(std::make_unique<TCUTFormat>());
    list.Add(std::make_unique<TPPMFormat>());
    list.Add(std::make_unique<TPCDFormat>());
    list.Add(std::make_unique<TTargaFormat>());
    list.Add(std::make_unique<TTiffFormat>());
    list.Add(std::make_unique<TGIFFormat>());
    list.Add(std::make_unique<TAutodeskFormat>());
    list.Add(std::make_unique<TSGIFormat>());
    list.Add(std::make_unique<TMetafileFormat>());
    list.Add(std::make_unique<TSLDFormat>());
    list.Add(std::make_unique<TSFFFormat>());
    // The office converter formats join here, before the catch-all.
    list.Add(std::make_unique<TASCIIFormat>());
}

} // namespace tessaro
