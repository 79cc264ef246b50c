#pragma once
// Small text and path helpers shared by most subsystems. Paths use "/" (a folder
// path ends with "/"); "the drive root" is "/". Letter case follows Unicode rules.

#include <QString>

namespace tessaro {

// An empty `sep` counts as missing.
QString TextBefore(const QString& s, const QString& sep, bool emptyIfMissing);
QString TextAfter(const QString& s, const QString& sep, bool emptyIfMissing);
QString ReplaceAll(const QString& s, const QString& oldText, const QString& newText);
QString ReplaceFirst(const QString& s, const QString& oldText, const QString& newText);
int LastPos(const QString& s, const QString& sub); // 1-based, 0 when none
int CountOf(const QString& s, const QString& sub); // overlapping occurrences count
QString DropLastChar(const QString& s);
bool IsSafeText(const QString& s);

QString ToggleCase(const QString& s);
QString SentenceCase(const QString& s);
QString TitleCase(const QString& s);
QString NormalizeName(const QString& s);

QString IncludeSlash(const QString& p);
QString ExcludeSlash(const QString& p);
// Equal after IncludeSlash of each; case-sensitive, as the file system compares names.
bool SamePath(const QString& a, const QString& b);
QString PathPrefix(const QString& p, int n);
// Slashes in IncludeSlash(p). Every slash counts, leading "//" included: Linux has
// no server-share prefix that would need discounting.
int PathDepth(const QString& p);
// part 0, 1, 2: the root "/" for an absolute path, empty for a relative one (the
//   drive-letter forms have no counterpart here);
// 3: the folder with final "/"; 4: the folder by the rule of ExcludeSlash;
// 5: the file name; 6: the name without extension; 7: the extension without its
//   dot ("." when the name ends in a dot); any other part: empty.
QString FileNamePart(const QString& p, int part);
// With an empty `ext` the backup name: "/a/b.txt" gives "/a/b.~txt".
QString ChangeExt(const QString& p, const QString& ext);

} // namespace tessaro
