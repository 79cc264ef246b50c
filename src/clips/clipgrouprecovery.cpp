// A collection whose index is damaged, missing or short of files keeps every clip:
// the files of the folder that the readable part of the index does not list are
// taken back in after the listed ones, the damaged index is kept aside under a
// name of its own, the index is rewritten from the list and the user is told.
// Nothing is deleted on the way.

#include "clips/clipformats.h"
#include "clips/clipgroup.h"
#include "clips/cliptexts.h"
#include "clips/imageio.h"
#include "platform/fileio.h"
#include "richtext/richtextconverter.h"
#include "viewer/metafile/metafileplayer.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace tessaro {

namespace {

// The kind of a clip file by the extension the writers give it; -1 for others.
int kindOfClipFile(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return -1;
    const QString ext = name.mid(dot + 1).toLower();
    if (ext == QLatin1String("txt"))
        return ctText;
    if (ext == QLatin1String("rtf"))
        return ctRTF;
    if (ext == QLatin1String("bmp"))
        return ctBitmap;
    if (ext == QLatin1String("emf") || ext == QLatin1String("wmf"))
        return ctMetafile;
    if (ext == QLatin1String("files"))
        return ctFiles;
    return -1;
}

// The JPEG thumbnail of a picture clip file; empty when it holds no picture.
QByteArray pictureThumbnail(int kind, const QByteArray& bytes) {
    QImage small;
    if (kind == ctBitmap) {
        const QImage picture = decodePicture(bytes);
        if (picture.isNull())
            return {};
        const QSize size = bitmapThumbnailSize(picture.size());
        small = picture.size() == size
                    ? picture
                    : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        const TMetafileHeader header = TMetafilePlayer::readHeader(bytes);
        if (!header.isValid())
            return {};
        QSize size = metafileThumbnailSize(header.size);
        size.setWidth(qMin(size.width(), kMaxMetafileThumbnailWidth));
        small = TMetafilePlayer::render(bytes, size);
    }
    return small.isNull() ? QByteArray() : encodeJpeg(small);
}

// "fat.ini.damaged-20261214-101500", with "-2", "-3" ... when taken: a damaged
// index kept earlier is never overwritten.
QString freeDamagedName(const QString& path) {
    const QString base = path + QLatin1String(TClipGroup::DamagedSuffix) +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace

bool TClipGroup::remakePictureThumbnail(TClip& clip) {
    if (clip.Kind != ctBitmap && clip.Kind != ctMetafile)
        return false;
    bool ok = false;
    const QByteArray bytes = readWholeFile(clip.ClipPath(), &ok);
    const QByteArray jpeg = ok ? pictureThumbnail(clip.Kind, bytes) : QByteArray();
    if (jpeg.isEmpty())
        return false;
    const QImage thumbnail = decodeJpeg(jpeg);
    // A new name: the old one may be a file that is not ours to replace.
    QString name;
    do
        name = NewClipName(QStringLiteral(".jpeg"));
    while (QFileInfo::exists(m_thumbFolder + name));
    if (thumbnail.isNull() || !platform::writeNewFile(m_thumbFolder + name, jpeg))
        return false;
    clip.ThumbName = name;
    static_cast<TPictureClip&>(clip).Thumbnail = thumbnail;
    return true;
}

std::unique_ptr<TClip> TClipGroup::recoverClip(const QString& fileName, int kind) {
    bool ok = false;
    const QByteArray data = readWholeFile(m_folder + fileName, &ok);
    if (!ok)
        return nullptr;
    std::unique_ptr<TClip> clip;
    switch (kind) {
    case ctBitmap:
    case ctMetafile: {
        clip = kind == ctBitmap ? std::unique_ptr<TClip>(std::make_unique<TGrClip>(this))
                                : std::make_unique<TMetafileClip>(this);
        clip->FileName = fileName;
        clip->Complete = true;
        if (!remakePictureThumbnail(*clip))
            return nullptr;
        return clip;
    }
    case ctText:
    case ctRTF: {
        auto text =
            kind == ctText ? std::make_unique<TTextClip>(this) : std::make_unique<TRTFClip>(this);
        QByteArray thumb;
        if (kind == ctText) {
            bool whole = true;
            thumb = textThumbnail(data, &whole);
            text->Complete = whole;
        } else {
            int lines = 1;
            const QString plain = RichTextConverter::plainTextOf(data, &lines);
            thumb = capThumbnail(joinCrLf(splitLines(plain.toUtf8()).mid(0, 3)));
            text->Complete = lines < 4;
        }
        text->ThumbText = thumb;
        clip = std::move(text);
        break;
    }
    case ctFiles: {
        auto files = std::make_unique<TFilesClip>(this);
        QStringList paths;
        for (const QByteArray& line : splitLines(data))
            if (!line.isEmpty())
                paths << QString::fromUtf8(line);
        files->SetFiles(paths);
        files->Complete = paths.size() < 4;
        clip = std::move(files);
        break;
    }
    default:
        return nullptr;
    }
    // Text, rich text and file lists keep their thumbnail under the clip's own
    // name. It is made again from the clip file: a writer that died after the
    // clip file may have left it missing or cut short.
    clip->FileName = fileName;
    clip->ThumbName = fileName;
    const QString thumbPath = m_thumbFolder + fileName;
    const QByteArray thumb = kind == ctFiles ? data : static_cast<TTextClip&>(*clip).ThumbText;
    bool haveThumb = false;
    if (readWholeFile(thumbPath, &haveThumb) != thumb || !haveThumb)
        platform::writeNewFile(thumbPath, thumb);
    return clip;
}

void TClipGroup::loaderRecoverUnlisted() {
    QSet<QString> listed;
    for (int i = 0; i < Count(); ++i)
        listed.insert(Clip(i)->FileName);
    struct Candidate {
        QString name;
        int kind;
        QDateTime modified;
    };
    std::vector<Candidate> found;
    // Hidden files are the atomic writer's temporaries, never clips.
    QDirIterator it(m_folder, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (listed.contains(name) || !isSafeClipName(name))
            continue;
        const int kind = kindOfClipFile(name);
        if (kind < 0)
            continue;
        const QFileInfo info = it.fileInfo();
        // An empty file is a writer that died before its first byte: no clip.
        if (info.isSymLink() || info.size() == 0)
            continue;
        found.push_back({name, kind, info.lastModified()});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });
    for (const Candidate& c : found) {
        std::unique_ptr<TClip> clip;
        try {
            clip = recoverClip(c.name, c.kind);
        } catch (const std::exception&) {
            clip.reset();
        }
        if (!clip) {
            ++m_findings.Unreadable;
            m_indexDamaged = true;
            continue;
        }
        loaderAppend(std::move(clip));
        ++m_findings.Recovered;
    }
}

void TClipGroup::finishRecovery() {
    const TLoadFindings f = std::exchange(m_findings, TLoadFindings{});
    if (f.Damaged.isEmpty() && f.Recovered == 0) {
        // The index names the new thumbnails at once, so that they are not made again.
        if (f.ThumbnailsMade)
            SaveIndex();
        return;
    }
    QStringList keptAs;
    for (const QString& path : f.Damaged) {
        bool ok = false;
        const QByteArray bytes = readWholeFile(path, &ok);
        const QString aside = freeDamagedName(path);
        if (ok && platform::writeNewFile(aside, bytes))
            keptAs << QFileInfo(aside).fileName();
    }
    // From now on the index lists every clip file of the folder.
    const bool saved = SaveIndex();

    // One sentence per finding, each from the language file.
    QStringList said;
    if (!f.Damaged.isEmpty())
        said << LangText(kIndexDamaged, "The index of %s was damaged.", {Name});
    else if (f.Missing)
        said << LangText(kIndexMissing, "The index of %s was missing.", {Name});
    else
        said << LangText(kIndexShort, "The index of %s did not list every clip of its folder.",
                         {Name});
    if (f.Recovered > 0)
        said << LangCountText(kClipsTakenBack,
                              "%d clip was taken back in from the folder, after the listed "
                              "ones.|%d clips were taken back in from the folder, after the "
                              "listed ones.",
                              f.Recovered);
    if (!keptAs.isEmpty())
        said << LangText(kDamagedIndexKept, "The damaged index was kept as %s.",
                         {keptAs.join(QStringLiteral(", "))});
    if (f.Unreadable > 0)
        said << LangCountText(kFilesUnreadable,
                              "%d file holds nothing readable and stayed in the folder.|%d files "
                              "hold nothing readable and stayed in the folder.",
                              f.Unreadable);
    if (!saved)
        said << LangText(kIndexNotRewritten, "The index could not be rewritten.");
    said << LangText(kRecoveryFolder, "Folder: %s", {QDir::toNativeSeparators(m_folder)});
    const QString message = said.join(QLatin1Char(' '));
    if (m_services.IndexRecovered)
        m_services.IndexRecovered(this, message);
}

} // namespace tessaro
