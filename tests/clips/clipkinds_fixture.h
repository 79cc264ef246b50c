#pragma once
// A user collection in a temporary folder with one clip of a chosen kind, for
// the tests that turn clips into files and printouts.
#include "clips/clipgroup.h"
#include "platform/fake/fakeclipboard.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace tessaro::test {

inline QByteArray fixtureEmf() {
    QFile f(QStringLiteral(TESSARO_FIXTURES "/metafile/gnuplot-filled.emf"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ClipKindsFixture {
    QTemporaryDir dir;
    platform::FakeClipboard clipboard;
    TClipServices services;
    std::unique_ptr<TClipGroup> group;

    ClipKindsFixture() {
        services.Clipboard = &clipboard;
        group = TClipGroup::CreateNoFolder(gtUser, services);
        group->SetFolder(dir.filePath(QStringLiteral("c")));
    }
    // `text` serves the text kind; pictures are a solid `pictureSize` block.
    TClip* add(int kind, const QByteArray& text = "h\xc3\xa9llo\nworld",
               QSize pictureSize = QSize(30, 20)) {
        switch (kind) {
        case ctText:
            return group->AddText(0, text);
        case ctRTF:
            return group->AddRTF(0, "{\\rtf1\\ansi {\\b bold} plain\\par}");
        case ctBitmap: {
            QImage image(pictureSize, QImage::Format_RGB32);
            image.fill(Qt::green);
            return group->AddBitmap(0, image);
        }
        case ctMetafile:
            return group->AddMetafile(0, fixtureEmf());
        case ctFiles:
            return group->AddFiles(0, {QStringLiteral("/etc/hostname"), QStringLiteral("/tmp")});
        default:
            return nullptr;
        }
    }
};

} // namespace tessaro::test
