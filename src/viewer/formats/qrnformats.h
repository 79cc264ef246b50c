#pragma once
// The process-wide registry of file formats: which formats claim a file, how a
// format loads a file into one of the viewing controls, and how it writes one.

#include "viewer/formats/qrnformatsviews.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tessaro {

// Every refusal of a format and every failure of a picture library.
class EQRNFormatError : public std::runtime_error {
public:
    explicit EQRNFormatError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    // Formats one of the fixed texts with the file name as its single %s.
    static EQRNFormatError forFile(const char* pattern, const QString& fileName);
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

enum TFormatKind : quint8 { fkText = 0, fkGraphics = 1, fkFormattedText = 2, fkHTML = 3 };

class TBasicFileFormat {
public:
    TBasicFileFormat();
    virtual ~TBasicFileFormat();
    TBasicFileFormat(const TBasicFileFormat&) = delete;
    TBasicFileFormat& operator=(const TBasicFileFormat&) = delete;

    QString Extensions;
    TFormatKind Kind = fkText;
    QString Description;

    virtual bool CanSave() const { return FCanSave; }
    virtual bool WarnOnConversion() const { return FWarnOnConversion; }

    virtual void LoadAsGraphics(const QString& fileName, TGraphicsView& view, QString& info);
    virtual void LoadAsFormattedText(const QString& fileName, TRichTextView& view, QString& info);
    virtual void LoadAsHTML(const QString& fileName, TBrowserView& view, QString& info);
    // Reads the file as UTF-8 lines.
    virtual void LoadAsText(const QString& fileName, TTextEditorView& view);
    virtual bool SaveGraphics(const QString& fileName, TGraphicsView& view);
    virtual bool SaveFormattedText(const QString& fileName, TRichTextView& view);
    // False when writing fails for any reason; never throws.
    virtual bool SaveText(const QString& fileName, TTextEditorView& view);
    virtual bool CanLoad(const QString& fileName) const;
    virtual bool NeedsSafeCopy(const QString& fileName) const;

    // "Description (*.a;*.b)|*.a;*.b", the entry of an open/save dialog filter.
    QString FilterEntry() const;
    // Passes a percentage to the progress sink unless the application is closing.
    void ReportProgress(int percent) const;

protected:
    bool FCanSave = false;
    bool FWarnOnConversion = false;
};

// A candidate list: borrowed formats, never freed here.
class TFormatsList {
public:
    int Count() const { return int(FItems.size()); }
    TBasicFileFormat* Items(int index) const { return FItems.at(index); }
    void Add(TBasicFileFormat* format) { FItems.append(format); }
    void Clear() { FItems.clear(); }

private:
    QList<TBasicFileFormat*> FItems;
};

// The registry: owns its formats, in the order that decides the default choice.
class TQRNFormatsList {
public:
    TQRNFormatsList() = default;
    TQRNFormatsList(const TQRNFormatsList&) = delete;
    TQRNFormatsList& operator=(const TQRNFormatsList&) = delete;

    int Count() const { return int(FItems.size()); }
    TBasicFileFormat* Items(int index) const { return FItems.at(index).get(); }
    void Add(std::unique_ptr<TBasicFileFormat> format) { FItems.push_back(std::move(format)); }
    void Insert(int index, std::unique_ptr<TBasicFileFormat> format) {
        FItems.insert(FItems.begin() + index, std::move(format));
    }
    // Frees the members for which `drop` answers true.
    void RemoveIf(const std::function<bool(const TBasicFileFormat&)>& drop) {
        std::erase_if(FItems, [&](const auto& f) { return drop(*f); });
    }

    int FindCandidates(const QString& fileName, TFormatsList& candidates) const;
    bool AnyNeedsSafeCopy(const QString& fileName) const;
    TBasicFileFormat* FindByExtension(const QString& fileName) const;

private:
    std::vector<std::unique_ptr<TBasicFileFormat>> FItems;
};

// The registry with every built-in member, built on first use (the first
// preview or save), then completed by the step set below. Main thread only.
TQRNFormatsList& FormatsRegistry();
// What the program adds to the registry once it is built (its text converters):
// set at start, run on the first FormatsRegistry() call, so a start that never
// previews a file neither builds the registry nor looks for converters. Run at
// once when the registry is built already; an empty function clears it.
void SetFormatsRegistryCompletion(std::function<void(TQRNFormatsList&)> complete);
// Fills `list` with the built-in members in registry order; used by
// FormatsRegistry and by tests that want a registry of their own.
void FillFormatsRegistry(TQRNFormatsList& list);

// The part after the last dot; "" without a dot, "." for a name ending in a dot.
QString FileExtension(const QString& fileName);
bool MatchesExtensionList(const QString& extension, const QString& list);
bool MatchesWildcard(const QString& text, const QString& pattern);
// "bmp,dib" -> "*.bmp;*.dib"; entries separated by commas or semicolons.
QString ExtensionsToMask(const QString& extensions);

// Where ReportProgress goes: the main window's progress indicator with the text
// "Done ". Without a sink progress goes nowhere.
using TProgressSink = std::function<void(int percent, const QString& text)>;
void SetFormatsProgressSink(TProgressSink sink);
// Set when the application begins closing; progress is no longer reported.
void SetFormatsApplicationClosing(bool closing);
bool FormatsApplicationClosing();
// What ReportProgress does, for code that reports without a format at hand.
void ReportFormatsProgress(int percent);

// Whoever runs a load on a worker thread says here whether its result is still
// wanted; long work (a converter) asks LoadAbandoned() and stops early. Without
// a scope on the thread nothing is ever abandoned.
class TLoadAbandonScope {
public:
    explicit TLoadAbandonScope(std::function<bool()> abandoned);
    ~TLoadAbandonScope();
    TLoadAbandonScope(const TLoadAbandonScope&) = delete;
    TLoadAbandonScope& operator=(const TLoadAbandonScope&) = delete;

private:
    std::function<bool()> FPrevious;
};
bool LoadAbandoned();
// On a thread running a load under a scope: the load was abandoned or the
// program began closing. Always false elsewhere.
bool LoadUnwanted();

// Thrown by a decoder that stopped because nobody wants its picture any more
// (the load was abandoned or the program is closing).
class ELoadAbandoned : public EQRNFormatError {
public:
    ELoadAbandoned();
};

// A decoder's loop over rows: on a thread that runs a load under a
// TLoadAbandonScope it reports how far it got to the progress sink (each
// percent once) and stops with ELoadAbandoned once the load was abandoned or
// the program began closing. Elsewhere (thumbnails, the command line) it does
// nothing, so those decodes neither report nor stop.
class TDecodeProgress {
public:
    explicit TDecodeProgress(qint64 total);
    // `done` of the total units are decoded.
    void Step(qint64 done);

private:
    qint64 FTotal;
    int FLast = -1;
    bool FWatched;
};

// Pictures whose decoded size would exceed this many pixels are refused before
// any pixel memory is taken. Default 100 megapixels (400 MB as 32-bit pixels).
constexpr qint64 kDefaultMaxPicturePixels = qint64(100) * 1000 * 1000;
qint64 MaxPicturePixels();
void SetMaxPicturePixels(qint64 pixels);
// Encapsulated PostScript is a program: its renderer is stopped after this long.
constexpr int kDefaultEpsTimeLimitMs = 10 * 1000;
int EpsTimeLimitMs();
void SetEpsTimeLimitMs(int milliseconds);
// Files larger than this are not read into memory for decoding.
constexpr qint64 kMaxPictureFileBytes = qint64(512) * 1024 * 1024;

} // namespace tessaro
