#pragma once
// Saving a clip as a file of the user's choice. The file name's extension picks
// the format: the clip's own data where it matches (RTF, EMF/WMF), a picture
// format Qt can write for pictures and metafiles, and plain text otherwise.

#include "clips/clip.h"

#include <QStringList>

namespace tessaro {

class RichTextConverter;

// The clip file of a text kind without the clipboard block's terminating zero.
QByteArray ClipTextBytes(const TClip& clip, bool* ok);

// File-dialog filters for a clip, its natural format first.
QStringList ClipSaveFilters(const TClip& clip);

// A picture or metafile clip encoded as `format` ("png", "jpg", "bmp"); a
// metafile is drawn at its own size. False for other kinds and for data that
// cannot be read.
bool EncodeClipPicture(TClip& clip, const QByteArray& format, QByteArray& out);

// Writes the file atomically (0644: it is the user's document). False with
// `error` set when the clip's data cannot be read, the extension does not suit
// the clip, or the file cannot be written; an existing file is then untouched.
bool SaveClipToFile(TClip& clip, RichTextConverter& rich, const QString& fileName, QString* error);

} // namespace tessaro
