#include "shell/ui/programicon.h"

#include <QDir>
#include <QFileInfo>

namespace tessaro {

namespace {

const QString kIconName = QStringLiteral("tessaro");
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace

QIcon ProgramIcon(const QString& executablePath) {
    if (QIcon::hasThemeIcon(kIconName))
        return QIcon::fromTheme(kIconName);
    const QString hicolor = QFileInfo(executablePath)
                                .absoluteDir()
                                .absoluteFilePath(QStringLiteral("../share/icons/hicolor/"));
    QIcon icon;
    for (int size : kSizes) {
        const QString file =
            QDir::cleanPath(hicolor + QStringLiteral("%1x%1/apps/tessaro.png").arg(size));
        if (QFileInfo::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

} // namespace tessaro
