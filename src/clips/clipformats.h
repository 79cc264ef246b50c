#pragma once
// How clipboard formats (MIME types and X target names) map to the clip kinds,
// and the file-list encodings that Linux programs exchange.

#include "settings/captureconfig.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tessaro {

namespace mime {
inline const QString Text = QStringLiteral("text/plain;charset=utf-8");
inline const QString Rtf = QStringLiteral("text/rtf");
inline const QString UriList = QStringLiteral("text/uri-list");
inline const QString GnomeFiles = QStringLiteral("x-special/gnome-copied-files");
// KDE's mark of a file list that was cut, not copied: "1".
inline const QString KdeCutSelection = QStringLiteral("application/x-kde-cutselection");
inline const QString Bmp = QStringLiteral("image/bmp");
inline const QString Emf = QStringLiteral("image/x-emf");
inline const QString Wmf = QStringLiteral("image/x-wmf");
// The office suite's targets for the same data.
inline const QString OfficeEmf =
    QStringLiteral("application/x-openoffice-emf;windows_formatname=\"Image EMF\"");
inline const QString OfficeWmf =
    QStringLiteral("application/x-openoffice-wmf;windows_formatname=\"Image WMF\"");
inline const QString SecretHint = QStringLiteral("x-kde-passwordManagerHint");
// Offered by a clip that tessaro-cli put back on the clipboard: it is stored already.
inline const QString OwnWrite = QStringLiteral("application/x-tessaro-put");
} // namespace mime

// The category that governs `format`, or ccfOther for formats no reader takes.
TCaptureCategory formatCategory(const QString& format);

// Among the offered formats, the text form to read: UTF-8 forms first, then
// text/plain, then the Latin-1 STRING. Empty when none is offered.
QString bestTextFormat(const QStringList& offered);
// The bytes of `format` as UTF-8 (STRING is Latin-1 on X).
QByteArray textToUtf8(const QString& format, const QByteArray& bytes);

// Local paths of the file: URIs of a text/uri-list (comments and blank lines
// skipped); empty when it names anything that is not a local file.
QStringList pathsFromUriList(const QByteArray& uriList);
QByteArray uriListFromPaths(const QStringList& paths);
// "copy" or "cut" followed by one URI per line, as GNOME-style file managers expect.
QByteArray gnomeCopiedFiles(const QStringList& paths, bool cut = false);

} // namespace tessaro
