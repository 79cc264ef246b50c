#pragma once
// The program's image list: one picture per image index of the action table,
// from the desktop's icon theme by a freedesktop icon name, with a bundled
// picture of our own when the theme has none.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>

namespace tessaro {

// An image list: icons by index. Disabled pictures come from QIcon's own
// disabled mode, so one list serves both.
class TCSTImageList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int Count() const { return int(m_icons.size()); }
    QIcon Icon(int index) const; // a null icon outside the range
    void Add(const QIcon& icon) { m_icons.append(icon); }
    void Clear() { m_icons.clear(); }

private:
    QList<QIcon> m_icons;
};

// Number of image indexes the program uses (0 .. ActionImageCount() - 1).
int ActionImageCount();
// Freedesktop icon name of an image index; empty outside the range.
QString ActionIconName(int imageIndex);
// The bundled picture only (":/tessaro/icons/<index>.png"); null outside the range.
QIcon ActionFallbackIcon(int imageIndex);
// A PNG file as a picture, read without letting Qt guess the format: a guess
// loads every picture plugin and its libraries, which costs the start-up dearly.
QImage ReadPngPicture(const QString& path);
// The theme's icon of that name with the bundled picture as fallback.
QIcon ActionIcon(int imageIndex);
// Fills `list` with ActionIcon(0) .. ActionIcon(ActionImageCount() - 1).
void FillActionImages(TCSTImageList& list);

} // namespace tessaro
