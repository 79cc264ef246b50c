/*
 * Sorts clipboard formats into capture categories, picks the text format to read, and converts
 * file lists between URI lists, GNOME's copied-files form and local paths. formatCategory tests in
 * a fixed order, and the first match wins: file lists, RTF, text, metafiles, then any image/ type.
 * bestTextFormat leans on that category for its last fallback.
 */
#include "clips/clipformats.h"

#include <QUrl>

namespace tessaro {

namespace {

// Names match exactly and case-sensitively; any text/plain with parameters matches regardless of
// case, e.g. "Text/Plain;charset=utf-8".
bool isTextFormat(const QString& f) {
    static const QStringList names = {QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"),
                                      QStringLiteral("TEXT"), QStringLiteral("text/plain"),
                                      QStringLiteral("COMPOUND_TEXT")};
    if (names.contains(f))
        return true;
    return f.startsWith(QLatin1String("text/plain;"), Qt::CaseInsensitive);
}

// The office targets match by prefix because they carry a windows_formatname parameter.
bool isMetafileFormat(const QString& f) {
    const QString l = f.toLower();
    return l == QLatin1String("image/x-emf") || l == QLatin1String("image/x-wmf") ||
           l == QLatin1String("image/emf") || l == QLatin1String("image/wmf") ||
           l == QLatin1String("image/x-win-metafile") ||
           l.startsWith(QLatin1String("application/x-openoffice-emf")) ||
           l.startsWith(QLatin1String("application/x-openoffice-wmf"));
}

} // namespace

TCaptureCategory formatCategory(const QString& format) {
    if (format == mime::UriList || format == mime::GnomeFiles)
        return ccfFiles;
    if (format == QLatin1String("text/rtf") || format == QLatin1String("application/rtf"))
        return ccfRTF;
    if (isTextFormat(format))
        return ccfText;
    if (isMetafileFormat(format))
        return ccfMetafile;
    // Metafile types were tested first, so image/x-emf is ccfMetafile rather than ccfBitmap.
    if (format.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
        return ccfBitmap;
    return ccfOther;
}

QString bestTextFormat(const QStringList& offered) {
    // A UTF-8 text/plain wins in any case spelling and is returned as offered.
    for (const QString& f : offered)
        if (f.compare(QLatin1String("text/plain;charset=utf-8"), Qt::CaseInsensitive) == 0)
            return f;
    static const char* const order[] = {"UTF8_STRING", "text/plain", "STRING", "TEXT"};
    for (const char* name : order)
        if (offered.contains(QLatin1String(name)))
            return QLatin1String(name);
    // Last, any other text format in offered order; COMPOUND_TEXT is never chosen, so offering
    // only it gives an empty result.
    for (const QString& f : offered)
        if (formatCategory(f) == ccfText && f != QLatin1String("COMPOUND_TEXT"))
            return f;
    return QString();
}

QByteArray textToUtf8(const QString& format, const QByteArray& bytes) {
    if (format == QLatin1String("STRING"))
        return QString::fromLatin1(bytes).toUtf8();
    return bytes;
}

QStringList pathsFromUriList(const QByteArray& uriList) {
    QStringList paths;
    const QList<QByteArray> lines = uriList.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The GNOME form starts with the verb on a line of its own.
        if (i == 0 && (line == "copy" || line == "cut"))
            continue;
        QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        // One unusable entry rejects the whole list instead of returning the rest.
        if (!url.isValid() || !url.isLocalFile())
            return {};
        // Only this machine's files: Qt turns a host into a "//host" path, which
        // Linux reads as a folder of the root, and "file:name" into a relative path.
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        if (!url.host().isEmpty())
            return {};
        const QString path = url.toLocalFile();
        // A relative path or one holding a NUL is refused.
        if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
            return {};
        paths << path;
    }
    return paths;
}

QByteArray uriListFromPaths(const QStringList& paths) {
    QByteArray out;
    for (const QString& p : paths)
        out += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
    return out;
}

QByteArray gnomeCopiedFiles(const QStringList& paths, bool cut) {
    QByteArray out = cut ? "cut" : "copy";
    for (const QString& p : paths)
        out += '\n' + QUrl::fromLocalFile(p).toEncoded();
    return out;
}

} // namespace tessaro
