#pragma once
// Shortcuts are symbolic links here. TShellLink keeps the properties callers
// read and set; a link stores only its target, so the other fields live as long
// as the object (the description is the link's own name when loaded).

#include <QString>

#include <stdexcept>

namespace tessaro {

// A failure the caller is expected to drop without a message.
class EAbort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TShellLink {
public:
    TShellLink() = default;
    // Loads `linkFile` at once (LoadLink).
    explicit TShellLink(const QString& linkFile);

    QString Arguments;
    QString Description;
    quint8 HotKeyModifiers = 0; // shift 1, control 2, alt 4, extended 8
    quint16 HotKey = 0;
    QString IconFile;
    int IconNumber = 0;
    QString TargetPath; // as SetTargetPath stored it
    QString LinkFile;
    quint8 ShowMode = 0; // 0 normal, 1 minimised, 2 maximised
    QString WorkingFolder;

    // EAbort "Incorrect format of the link" when LinkFile is not a link.
    void LoadLink();
    // Writes LinkFile as a link to TargetPath; EAbort with the system's message
    // when it cannot (an existing entry of that name is never replaced).
    void SaveLink();
    // Stored unchanged, or in double quotes when it holds a blank.
    void SetTargetPath(const QString& path);
    // TargetPath without the quotes SetTargetPath may have added.
    QString TargetFile() const;
};

// "Shortcut to %s" with the entry's name without extension; for the root folder
// the volume's label (or "Root"); for paths with < > " [ ] | the whole path
// without separators.
QString ShortcutName(const QString& path);

// Creates `path` and its missing parents; errors are not reported.
void ForceFolders(const QString& path);

} // namespace tessaro
