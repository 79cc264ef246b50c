#include "shell/ui/programicon.h"

#include "customization/actionicons.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

namespace tessaro {

namespace {

const QString kIconName = QStringLiteral("tessaro");
// Every size goes to the window manager with each top-level window, so the
// largest (256, three times all the others together) is left out: desktops
// take bigger pictures from the installed theme.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128};

} // namespace

QIcon ProgramIcon(const QString& executablePath) {
    // From the theme it keeps its name, which a StatusNotifier host looks up.
    if (QIcon::hasThemeIcon(kIconName))
        return QIcon::fromTheme(kIconName);
    const QString hicolor = QFileInfo(executablePath)
                                .absoluteDir()
                                .absoluteFilePath(QStringLiteral("../share/icons/hicolor/"));
    QIcon icon;
    for (int size : kSizes) {
        const QString file =
            QDir::cleanPath(hicolor + QStringLiteral("%1x%1/apps/tessaro.png").arg(size));
        const QImage image = ReadPngPicture(file);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace tessaro
