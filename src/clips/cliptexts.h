#pragma once
// Numbers of the language strings in the collections' own messages and in the
// Save As filters (rows in docs/language-strings.md). The English text stays
// beside each use as the fallback for runs without the language service
// (tessaro-cli, tests of the collections alone).

#include "localization/localizator.h"

namespace tessaro {

constexpr int kIndexDamaged = 138;
constexpr int kIndexMissing = 139;
constexpr int kIndexShort = 140;
constexpr int kClipsTakenBack = 141;
constexpr int kDamagedIndexKept = 142;
constexpr int kFilesUnreadable = 143;
constexpr int kIndexNotRewritten = 144;
constexpr int kRecoveryFolder = 145;
constexpr int kIndexWriteError = 146;
constexpr int kCaptureNotKept = 147;
constexpr int kFilterText = 148;
constexpr int kFilterRichText = 149;
constexpr int kFilterEnhancedMetafile = 150;
constexpr int kFilterWindowsMetafile = 151;
constexpr int kFilterFileList = 152;
constexpr int kFilterPng = 153;
constexpr int kFilterJpeg = 154;
constexpr int kFilterBmp = 155;
constexpr int kPictureSaveFormats = 156;
constexpr int kEnhancedMetafileSaveFormats = 157;
constexpr int kWindowsMetafileSaveFormats = 158;
constexpr int kClipDataUnreadable = 159;

// A counted text of the language file ("one|many") for `count`, formatted.
inline QString LangCountText(int n, const char* englishForms, qlonglong count) {
    return FormatText(PluralForm(LangText(n, englishForms), count), {count});
}

} // namespace tessaro
