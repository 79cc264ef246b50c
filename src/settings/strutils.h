#pragma once
// Small text and path helpers shared by most subsystems. Paths use "/" (a folder
// path ends with "/"); "the drive root" is "/". Letter case follows Unicode rules.

#include <QString>

namespace tessaro {

QString TextBefore(const QString& s, const QString& sep, bool emptyIfMissing);
QString TextAfter(const QString& s, const QString& sep, bool emptyIfMissing);
QString ReplaceAll(const QString& s, const QString& oldText, const QString& newText);
QString ReplaceFirst(const QString& s, const QString& oldText, const QString& newText);
int LastPos(const QString& s, const QString& sub);  // 1-based, 0 when none
int CountOf(const QString& s, const QString& sub);  // overlapping occurrences count
QString DropLastChar(const QString& s);
bool IsSafeText(const QString& s);

QString ToggleCase(const QString& s);
QString SentenceCase(const QString& s);
QString TitleCase(const QString& s);
QString NormalizeName(const QString& s);

QString IncludeSlash(const QString& p);
QString ExcludeSlash(const QString& p);
bool SamePath(const QString& a, const QString& b);
QString PathPrefix(const QString& p, int n);
int PathDepth(const QString& p);
QString FileNamePart(const QString& p, int part);
QString ChangeExt(const QString& p, const QString& ext);

} // namespace tessaro
