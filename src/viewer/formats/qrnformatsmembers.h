#pragma once
// The built-in members of the format registry, in registry order.

#include "viewer/formats/qrnformats.h"
#include "viewer/formats/qrnformatsdecoders.h"

#include <memory>

namespace tessaro {

class TBMPFormat final : public TBasicFileFormat {
public:
    TBMPFormat();
    void LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) override;
    bool SaveGraphics(const QString& fileName, TGraphicsView& view) override;
};

class TRTFFormat final : public TBasicFileFormat {
public:
    TRTFFormat();
    void LoadAsFormattedText(const QString& fileName, TRichTextView& view, QString& info) override;
    bool SaveFormattedText(const QString& fileName, TRichTextView& view) override;
};

// A format read through a picture library object that it owns and reuses.
class TImageFileFormat : public TBasicFileFormat {
public:
    // The info pattern takes Description, width and height.
    TImageFileFormat(std::unique_ptr<TPictureDecoder> decoder, QString infoPattern);
    void LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) override;
    // True when a picture library reads this format on this system.
    bool HasDecoder() const { return FDecoder != nullptr; }

protected:
    std::unique_ptr<TPictureDecoder> FDecoder;
    QString FInfoPattern;
};

class TJPEGFormat final : public TImageFileFormat {
public:
    TJPEGFormat();
    bool SaveGraphics(const QString& fileName, TGraphicsView& view) override;
};

class THTMLFormat final : public TBasicFileFormat {
public:
    THTMLFormat();
    void LoadAsHTML(const QString& fileName, TBrowserView& view, QString& info) override;
};

class TIconFormat final : public TBasicFileFormat {
public:
    TIconFormat();
    void LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) override;

private:
    TQtPictureDecoder FIcon{"ico"};
};

// The formats of the extra graphics library: each one only names its extensions,
// its sample name for the description and its decoder.
class TBasicExGraphicsFormat : public TImageFileFormat {
public:
    TBasicExGraphicsFormat(const char* extensions, const char* sampleName,
                           std::unique_ptr<TPictureDecoder> decoder);
};

#define TESSARO_EX_FORMAT(Class)                                                                   \
    class Class final : public TBasicExGraphicsFormat {                                            \
    public:                                                                                        \
        Class();                                                                                   \
    };
TESSARO_EX_FORMAT(TPCXFormat)
TESSARO_EX_FORMAT(TPNGFormat)
TESSARO_EX_FORMAT(TEPSFormat)
TESSARO_EX_FORMAT(TPSPFormat)
TESSARO_EX_FORMAT(TPSDFormat)
TESSARO_EX_FORMAT(TRLAFormat)
TESSARO_EX_FORMAT(TCUTFormat)
TESSARO_EX_FORMAT(TPPMFormat)
TESSARO_EX_FORMAT(TPCDFormat)
TESSARO_EX_FORMAT(TTargaFormat)
TESSARO_EX_FORMAT(TTiffFormat)
TESSARO_EX_FORMAT(TAutodeskFormat)
TESSARO_EX_FORMAT(TSGIFormat)
#undef TESSARO_EX_FORMAT

class TGIFFormat final : public TImageFileFormat {
public:
    TGIFFormat();
    bool SaveGraphics(const QString& fileName, TGraphicsView& view) override;
};

// Metafiles, slides and fax files are drawn onto the view's bitmap rather than
// handed over as a picture; their info text has no colon.
class TMetafileFormat final : public TBasicFileFormat {
public:
    TMetafileFormat();
    void LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) override;
};

class TSLDFormat final : public TBasicFileFormat {
public:
    TSLDFormat();
    void LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) override;
};

class TSFFFormat final : public TBasicFileFormat {
public:
    TSFFFormat();
    void LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info) override;
};

class TASCIIFormat final : public TBasicFileFormat {
public:
    TASCIIFormat();
};

// The type name that the MIME database gives for a sample file name, at most 80
// characters; empty when the database knows nothing of the name.
QString DescriptionForSample(const QString& sampleName);

} // namespace tessaro
