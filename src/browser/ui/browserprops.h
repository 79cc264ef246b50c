#pragma once
// The properties of files and folders: name, type, location, size, dates and
// permissions of one entry, or the count and total size of several.

#include <QDialog>
#include <QStringList>

class QLabel;

namespace tessaro {

class TBrowserPropsDialog : public QDialog {
    Q_OBJECT
public:
    // `sizeText` formats a byte count for display.
    TBrowserPropsDialog(const QStringList& paths, const std::function<QString(qint64)>& sizeText,
                        QWidget* parent = nullptr);
    // The value shown on the line named `name` ("lbSizeValue", ...), for tests.
    QString Value(const QString& name) const;
    // Total bytes below `paths` (links not followed); stops after `limit` entries.
    static qint64 TotalSize(const QStringList& paths, int* count, int limit = 200000);
};

} // namespace tessaro
