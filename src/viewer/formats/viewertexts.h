#pragma once
// Numbers of the language strings in the preview's and the formats' messages
// (rows in docs/language-strings.md). The English text stays beside each use as
// the fallback for runs without the language service (the command line).

#include "localization/localizator.h"

namespace tessaro {

constexpr int kLoadCancelled = 170;
constexpr int kCannotOpenFile = 171;
constexpr int kCannotReadFile = 172;
constexpr int kCannotCopyFile = 173;
constexpr int kTooLargeToShow = 174;
constexpr int kCannotWriteFile = 175;
constexpr int kProgressDone = 176;

} // namespace tessaro
