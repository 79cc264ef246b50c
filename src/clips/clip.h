#pragma once
// One stored clipboard fragment. The object holds only the thumbnail; the whole
// fragment stays in the clip file in the collection folder and is read when it is
// needed (preview, paste, case change).

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QPainter;

namespace tessaro {

class TClipGroup;

enum TClipKind : quint8 {
    ctText = 0,
    ctBitmap = 1,
    ctFiles = 2,
    ctNone = 3,
    ctRTF = 4,
    ctMetafile = 5,
};

// The part of a thumbnail line to mark (what a search found there): start and
// length in the line; nothing to leave the line as it is.
using TTextMark =
    std::function<std::optional<std::pair<qsizetype, qsizetype>>(const QString& line)>;

enum TCaseKind : int { ccToggle = 0, ccSentence = 1, ccTitle = 2, ccUpper = 3, ccLower = 4 };

class TClip {
public:
    explicit TClip(TClipGroup* group);
    virtual ~TClip();
    TClip(const TClip&) = delete;
    TClip& operator=(const TClip&) = delete;

    // A new, empty clip of the same class for `group` (copying between collections).
    virtual std::unique_ptr<TClip> CreateLike(TClipGroup* group) const;

    // Reads the thumbnail file; throws for pictures whose thumbnail cannot be read.
    virtual void LoadThumbnail(const QString& path);
    virtual int GetThumbnailHeight(QPainter& painter) const;
    virtual void DrawThumbnail(QPainter& painter, const QRect& rect) const;
    // Copies thumbnail data and Complete when `source` is of the same class.
    virtual void AssignThumbnail(const TClip& source);

    QString ClipPath() const;  // Folder + FileName
    QString ThumbPath() const; // ThumbFolder + ThumbName

    QString FileName;
    QString ThumbName;
    bool Complete = true;
    quint8 Kind = ctNone;
    TClipGroup* Group = nullptr;
    // In the trash: the folder of the collection the clip was deleted from,
    // relative to the folder above the trash's; empty elsewhere.
    QString Origin;

    // Tells this clip's content apart from any other, including its own before
    // a rewrite: unique among all clips made while the program runs, renewed
    // by Revised(). Whoever keeps something read from the clip file (the
    // search's texts) compares it instead of reading the file again.
    quint64 Revision() const { return m_revision; }
    void Revised();

private:
    quint64 m_revision;
};

class TTextClip : public TClip {
public:
    explicit TTextClip(TClipGroup* group);
    std::unique_ptr<TClip> CreateLike(TClipGroup* group) const override;
    void LoadThumbnail(const QString& path) override;
    int GetThumbnailHeight(QPainter& painter) const override;
    void DrawThumbnail(QPainter& painter, const QRect& rect) const override;
    // The same with the part of each line `mark` names on a `markBack` ground.
    void DrawThumbnail(QPainter& painter, const QRect& rect, const TTextMark& mark,
                       const QColor& markBack) const;
    void AssignThumbnail(const TClip& source) override;

    // The whole clip as plain text (UTF-8); empty when the clip file is unreadable.
    virtual QByteArray GetText() const;
    virtual void ChangeCase(TCaseKind kind);
    // Rewrites the clip with `text` as CR LF lines and reports the collection changed.
    void SetText(const QByteArray& text);

    QByteArray ThumbText;
};

class TRTFClip : public TTextClip {
public:
    explicit TRTFClip(TClipGroup* group);
    std::unique_ptr<TClip> CreateLike(TClipGroup* group) const override;
    QByteArray GetText() const override;
    void ChangeCase(TCaseKind kind) override;
};

// Bitmap and metafile clips share the JPEG thumbnail.
class TPictureClip : public TClip {
public:
    using TClip::TClip;
    void LoadThumbnail(const QString& path) override;
    int GetThumbnailHeight(QPainter& painter) const override;
    void DrawThumbnail(QPainter& painter, const QRect& rect) const override;
    void AssignThumbnail(const TClip& source) override;

    QImage Thumbnail;
};

class TGrClip : public TPictureClip {
public:
    explicit TGrClip(TClipGroup* group);
    std::unique_ptr<TClip> CreateLike(TClipGroup* group) const override;
    // Reads the clip file into Graphic, replacing a loaded one.
    void LoadGraphic();
    const QImage& GetGraphic();
    void ReleaseGraphic() { Graphic = QImage(); }

    QImage Graphic;
};

class TMetafileClip : public TPictureClip {
public:
    explicit TMetafileClip(TClipGroup* group);
    std::unique_ptr<TClip> CreateLike(TClipGroup* group) const override;
    bool IsEnhanced() const;
    // The metafile bytes as stored; played by the viewer.
    QByteArray ReadMetafile() const;
    // Reads the clip file into Graphic, replacing a loaded one; Graphic stays
    // empty when the file is unreadable or holds no metafile the player knows.
    void LoadGraphic();
    const QByteArray& GetGraphic();
    void ReleaseGraphic() { Graphic.clear(); }

    QByteArray Graphic; // the metafile's bytes, drawn by TMetafilePlayer
};

// The colour of a file's name in a file-list thumbnail, by its full path; an
// invalid colour keeps the painter's pen. The frame passes the highlight rules'.
using TFileNameColour = std::function<QColor(const QString& path)>;

class TFilesClip : public TClip {
public:
    explicit TFilesClip(TClipGroup* group);
    std::unique_ptr<TClip> CreateLike(TClipGroup* group) const override;
    void LoadThumbnail(const QString& path) override;
    int GetThumbnailHeight(QPainter& painter) const override;
    void DrawThumbnail(QPainter& painter, const QRect& rect) const override;
    // The same with each file's name in the colour `colourOf` gives it.
    void DrawThumbnail(QPainter& painter, const QRect& rect, const TFileNameColour& colourOf) const;
    // The same with the part of the folder and of each name `mark` names on a
    // `markBack` ground.
    void DrawThumbnail(QPainter& painter, const QRect& rect, const TFileNameColour& colourOf,
                       const TTextMark& mark, const QColor& markBack) const;
    void AssignThumbnail(const TClip& source) override;

    int FileCount() const { return int(Files.size()); }
    QString FileAt(int index) const { return Files.value(index); }
    // Clears `list` and adds the full path of each file.
    void GetFileNames(QStringList& list) const { list = Files; }
    // Sets Files and Folder (the folder part, with trailing slash, of the first path).
    void SetFiles(const QStringList& paths);

    QStringList Files;
    int FolderIcon = -1;
    QString Folder;
};

// Reading helpers shared by clips and their collection.
QByteArray readWholeFile(const QString& path, bool* ok = nullptr);
// Splits at CR LF, CR or LF.
QList<QByteArray> splitLines(const QByteArray& text);
// `lines` each ended by CR LF.
QByteArray joinCrLf(const QList<QByteArray>& lines);
// Thumbnails show a few lines: one huge line must not make a huge thumbnail file
// (and a list that reads every thumbnail slow).
constexpr int kMaxThumbnailBytes = 8192;
// `thumb` cut to kMaxThumbnailBytes on a character boundary; `cut` says whether it was.
QByteArray capThumbnail(const QByteArray& thumb, bool* cut = nullptr);
// The text before the third line end (at most kMaxThumbnailBytes), and whether
// that is the whole text.
QByteArray textThumbnail(const QByteArray& text, bool* whole);

} // namespace tessaro
