#pragma once
// Numbers of the language strings of the bars and of the action categories
// (rows in docs/language-strings.md); the English text stays beside each use.

#include "localization/localizator.h"

namespace tessaro {

constexpr int kMoreButtons = 179;
constexpr int kStatusLineName = 180;
constexpr int kCategoryClip = 181;
constexpr int kCategoryCollection = 182;
constexpr int kCategoryEdit = 183;
constexpr int kCategoryFilesBrowser = 184;
constexpr int kCategoryHelp = 185;
constexpr int kCategoryView = 186;

} // namespace tessaro
