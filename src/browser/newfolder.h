#pragma once
// What the new-folder command does with the text the user typed: commas count as
// semicolons, the text is split at semicolons into names, and each name may be a
// relative path ("b/c") whose parts are created one after another.

#include <QString>

namespace tessaro {

struct TNewFolderResult {
    // The first complete name whose last part was created now; empty when none.
    QString Created;
    int CreatedCount = 0; // folders made
    QString Error;        // the first failure, naming the folder
};

// Names are trimmed of blanks; empty parts and "." are ignored; a name with a
// ".." part (it would leave `parent`) is refused.
TNewFolderResult CreateNewFolders(const QString& parent, const QString& text);

} // namespace tessaro
