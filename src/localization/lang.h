#pragma once
// One usable language file, as its Header describes it.

#include <QString>

namespace tessaro {

struct TLang {
    QString Name; // Header/Name
    QString Path; // language folder + file name
    qint32 LangVersion = 1;
    QString Copyright;  // Header/Copyright: the translation's notice
    QString Comments;   // Header/Comments
    quint8 CharSet = 1; // from Header/CharSet

    // Character-set number of a Header/CharSet name ("RUSSIAN_CHARSET" → 204);
    // case and surrounding blanks don't matter; anything else gives 1.
    static quint8 CharSetFromName(const QString& name);
};

} // namespace tessaro
