#include "customization/actionicons.h"

#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <array>

// Outside any namespace, as the resource initializer is declared there.
static void InitActionIconResources() {
    // The pictures are compiled into a static library; a program linking it
    // registers them once before the first look-up.
    static const bool done = [] {
        Q_INIT_RESOURCE(actionicons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace tessaro {

namespace {

// Freedesktop names (the icon theme naming rules, plus "edit-rename" that the
// common themes carry) for the pictures of the image list, by image index.
constexpr std::array<const char*, 32> kIconNames{
    "applications-accessories", // 0 the program
    "process-working",          // 1 busy indicator of the status line
    "folder",                   // 2
    "folder-open",              // 3
    "text-x-generic",           // 4
    "application-exit",         // 5 Exit
    "edit-paste",               // 6 Paste fragment
    "edit-delete",              // 7 Delete
    "edit-rename",              // 8 Rename
    "document-properties",      // 9 Properties
    "document-open",            // 10 Open
    "edit-copy",                // 11 Copy
    "view-refresh",             // 12 Refresh
    "zoom-in",                  // 13 Zoom in
    "zoom-out",                 // 14 Zoom out
    "go-top",                   // 15 Go to root folder
    "go-up",                    // 16 One level up
    "go-previous",              // 17
    "go-next",                  // 18
    "edit-find",                // 19
    "view-restore",             // 20 Restore / Minimize
    "edit-cut",                 // 21
    "edit-undo",                // 22
    "edit-redo",                // 23
    "help-contents",            // 24
    "preferences-system-time",  // 25 Insert time
    "x-office-calendar",        // 26 Insert date
    "document-print",           // 27 Print
    "document-save-as",         // 28 Save as
    "document-open-recent",     // 29 the clipboard history
    "folder-documents",         // 30 a user collection
    "user-trash",               // 31 the trash
};

} // namespace

QIcon TCSTImageList::Icon(int index) const {
    return index >= 0 && index < m_icons.size() ? m_icons.at(index) : QIcon();
}

int ActionImageCount() {
    return int(kIconNames.size());
}

QString ActionIconName(int imageIndex) {
    if (imageIndex < 0 || imageIndex >= ActionImageCount())
        return {};
    return QString::fromLatin1(kIconNames[imageIndex]);
}

QIcon ActionFallbackIcon(int imageIndex) {
    if (imageIndex < 0 || imageIndex >= ActionImageCount())
        return {};
    InitActionIconResources();
    const QImage image = ReadPngPicture(QStringLiteral(":/tessaro/icons/%1.png").arg(imageIndex));
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QImage ReadPngPicture(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

namespace {

// Looks the picture up in the icon theme (else the bundled one) when it is
// first drawn or measured: the theme's first lookup reads its whole folder
// index, which a start that shows no bar (minimized to the tray) never needs.
class TActionIconEngine final : public QIconEngine {
public:
    explicit TActionIconEngine(int imageIndex) : m_index(imageIndex) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new TActionIconEngine(*this); }
    QString key() const override { return QStringLiteral("tessaro-action"); }
    QString iconName() override { return ActionIconName(m_index); }
    // Every image index has its bundled picture.
    bool isNull() override { return false; }

private:
    const QIcon& icon() {
        if (!m_resolved) {
            m_resolved = true;
            const QString name = ActionIconName(m_index);
            // The bundled picture only where the theme lacks one.
            m_icon =
                QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : ActionFallbackIcon(m_index);
        }
        return m_icon;
    }

    int m_index;
    bool m_resolved = false;
    QIcon m_icon;
};

} // namespace

QIcon ActionIcon(int imageIndex) {
    if (ActionIconName(imageIndex).isEmpty())
        return {};
    return QIcon(new TActionIconEngine(imageIndex));
}

void FillActionImages(TCSTImageList& list) {
    list.Clear();
    for (int i = 0; i < ActionImageCount(); ++i)
        list.Add(ActionIcon(i));
}

} // namespace tessaro
