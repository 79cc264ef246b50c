#pragma once
// The capture settings that the configuration stores and the capture applies.
// Until the configuration is loaded from the settings store, the defaults here
// capture text, rich text, bitmaps and files without size limits.

#include <QString>
#include <QStringList>

namespace tessaro {

// Format categories of CaptureFormats, as bit values.
enum TCaptureCategory : int {
    ccfText = 1,
    ccfBitmap = 2,
    ccfFiles = 4,
    ccfMetafile = 8,
    ccfRTF = 16,
    ccfOther = 32,
    ccfNone = 0,
};

struct CaptureConfig {
    int CaptureFormats = ccfText | ccfBitmap | ccfFiles | ccfRTF;
    bool MinSizeOn = false;
    int MinSize = 1;
    bool MaxSizeOn = false;
    int MaxSize = 32767 * 1024;
    bool FilesAsText = false;
    // Window classes (WM_CLASS instance or class names, any case) of programs
    // whose copies are never captured: password managers and the like.
    QStringList IgnoredOwners;

    // Whether a copy from the program of window class `names` is never captured.
    bool OwnerIgnored(const QStringList& names) const {
        for (const QString& name : names)
            if (IgnoredOwners.contains(name, Qt::CaseInsensitive))
                return true;
        return false;
    }
    bool CaptureFormatEnabled(int category) const { return (CaptureFormats & category) != 0; }
    // `size` is the clipboard block size, the text plus its terminating zero.
    bool CaptureSizeAllowed(qint64 size) const {
        if (MinSizeOn && size < MinSize)
            return false;
        if (MaxSizeOn && size > MaxSize)
            return false;
        return true;
    }
};

} // namespace tessaro
