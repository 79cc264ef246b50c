/*
 * Data-driven Qt tests for the string and path helpers in settings/strutils.h. Each test slot has
 * a _data twin that declares columns and adds named rows; QTest runs the slot once per row, and
 * the slot reads the columns with QFETCH and compares the helpers' results. The rows fix the edge
 * cases: empty input, a missing or empty separator, case sensitivity, characters outside the Basic
 * Multilingual Plane and repeated slashes. A change in any helper therefore shows up as a named
 * failing row. The class keeps no state between rows.
 */
#include "settings/strutils.h"

#include <QTest>

using namespace tessaro;

// Slots come in pairs that QTest joins by name, slot plus the _data suffix. A slot whose twin is
// renamed runs once with no rows, and its QFETCH calls fail.
class TestStrUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textBeforeAfter_data();
    void textBeforeAfter();
    void replace_data();
    void replace();
    void positions_data();
    void positions();
    void dropLastChar_data();
    void dropLastChar();
    void safeText_data();
    void safeText();

    void caseChange_data();
    void caseChange();
    void normalizeName_data();
    void normalizeName();

    void slashes_data();
    void slashes();
    void samePath_data();
    void samePath();
    void prefixAndDepth_data();
    void prefixAndDepth();
    void fileNamePart_data();
    void fileNamePart();
    void changeExt_data();
    void changeExt();
};

// Both helpers split at the first case-sensitive occurrence of sep. When sep is absent or empty,
// both return all of s, or an empty string if emptyIfMissing is set. Example: "a#b#c" with "#"
// gives "a" before and "b#c" after, so later separators stay in the after part.
void TestStrUtils::textBeforeAfter_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<bool>("emptyIfMissing");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("first of several") << "a#b#c"
                                      << "#" << false << "a"
                                      << "b#c";
    QTest::newRow("multi-char sep") << "key::=value::=x"
                                    << "::=" << false << "key"
                                    << "value::=x";
    QTest::newRow("sep at start") << "#tail"
                                  << "#" << false << ""
                                  << "tail";
    QTest::newRow("sep at end") << "head#"
                                << "#" << false << "head"
                                << "";
    // With emptyIfMissing false, a missing separator makes both sides equal to the whole input,
    // not one side empty.
    QTest::newRow("missing keeps s") << "abc"
                                     << "#" << false << "abc"
                                     << "abc";
    QTest::newRow("missing gives empty") << "abc"
                                         << "#" << true << ""
                                         << "";
    // An empty separator counts as not found rather than as a match at position 0.
    QTest::newRow("empty sep is missing") << "abc"
                                          << "" << false << "abc"
                                          << "abc";
    QTest::newRow("empty s") << ""
                             << "#" << false << ""
                             << "";
    // Only the lower-case x at index 3 matches, giving "aXb" and "c". Because the separator is
    // found, emptyIfMissing being true has no effect here.
    QTest::newRow("case matters") << "aXbxc"
                                  << "x" << true << "aXb"
                                  << "c";
}

// Both helpers get the same inputs in every row, so they must agree on where the separator is.
void TestStrUtils::textBeforeAfter() {
    QFETCH(QString, s);
    QFETCH(QString, sep);
    QFETCH(bool, emptyIfMissing);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(TextBefore(s, sep, emptyIfMissing), before);
    QCOMPARE(TextAfter(s, sep, emptyIfMissing), after);
}

// ReplaceAll replaces every case-sensitive occurrence and ReplaceFirst only the first. In both,
// the inserted text is never searched again.
void TestStrUtils::replace_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("all");
    QTest::addColumn<QString>("first");
    QTest::newRow("several") << "a-b-c"
                             << "-"
                             << "+"
                             << "a+b+c"
                             << "a+b-c";
    QTest::newRow("case matters") << "Ab ab AB"
                                  << "ab"
                                  << "x"
                                  << "Ab x AB"
                                  << "Ab x AB";
    // "aa" with a replaced by aa gives "aaaa" for all: two hits, each doubled. It gives "aaa" for
    // first. Because inserted text isn't rescanned, a replacement that contains the old text can't
    // loop.
    QTest::newRow("new contains old") << "aa"
                                      << "a"
                                      << "aa"
                                      << "aaaa"
                                      << "aaa";
    QTest::newRow("to empty") << "x1x2"
                              << "x"
                              << ""
                              << "12"
                              << "1x2";
    QTest::newRow("missing") << "abc"
                             << "z"
                             << "y"
                             << "abc"
                             << "abc";
    // An empty oldText replaces nothing instead of inserting newText between characters.
    QTest::newRow("empty old") << "abc"
                               << ""
                               << "y"
                               << "abc"
                               << "abc";
    QTest::newRow("whole string") << "abc"
                                  << "abc"
                                  << "z"
                                  << "z"
                                  << "z";
}

void TestStrUtils::replace() {
    QFETCH(QString, s);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, all);
    QFETCH(QString, first);
    QCOMPARE(ReplaceAll(s, oldText, newText), all);
    QCOMPARE(ReplaceFirst(s, oldText, newText), first);
}

// LastPos is 1-based with 0 for not found: "ab" in "xxab" starts at 0-based index 2, so the result
// is 3. CountOf counts overlapping occurrences.
void TestStrUtils::positions_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<int>("lastPos");
    QTest::addColumn<int>("count");
    // "aa" occurs in "aaa" at 1-based positions 1 and 2. The last position is 2 and the count is
    // 2, so the search moves on by one character, not by the length of sub.
    QTest::newRow("overlapping") << "aaa"
                                 << "aa" << 2 << 2;
    QTest::newRow("at start only") << "abxx"
                                   << "ab" << 1 << 1;
    QTest::newRow("at end") << "xxab"
                            << "ab" << 3 << 1;
    // The upper-case "Ab" pairs don't count, leaving only the final "ab" at 1-based position 5.
    QTest::newRow("case matters") << "AbAbab"
                                  << "ab" << 5 << 1;
    QTest::newRow("none") << "abc"
                          << "d" << 0 << 0;
    // An empty sub gives 0 for both results, not a match at every position.
    QTest::newRow("empty sub") << "abc"
                               << "" << 0 << 0;
    QTest::newRow("empty s") << ""
                             << "a" << 0 << 0;
    QTest::newRow("sub longer") << "ab"
                                << "abc" << 0 << 0;
}

void TestStrUtils::positions() {
    QFETCH(QString, s);
    QFETCH(QString, sub);
    QFETCH(int, lastPos);
    QFETCH(int, count);
    QCOMPARE(LastPos(s, sub), lastPos);
    QCOMPARE(CountOf(s, sub), count);
}

// DropLastChar removes one whole character from the end; empty input stays empty.
void TestStrUtils::dropLastChar_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "abc"
                           << "ab";
    QTest::newRow("one") << "a"
                         << "";
    QTest::newRow("empty") << ""
                           << "";
    // The last character lies outside the Basic Multilingual Plane, so QString stores it as a
    // surrogate pair of two units. The expected "a" requires both units to go.
    QTest::newRow("non-BMP last") << QString::fromUtf8("a\xF0\x9F\x98\x80") << "a";
}

void TestStrUtils::dropLastChar() {
    QFETCH(QString, s);
    QFETCH(QString, out);
    QCOMPARE(DropLastChar(s), out);
}

// IsSafeText is true only when every character is allowed, and empty text passes. The failing rows
// show that a slash, a double quote, a tab, a non-ASCII letter and a plus sign each make the text
// unsafe.
void TestStrUtils::safeText_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<bool>("safe");
    QTest::newRow("empty") << "" << true;
    // The doubled backslash is one escaped character in the C++ literal, so the allowed set holds
    // a single backslash.
    QTest::newRow("every allowed") << "Az 09 @!#$%&(),-.:=\\^_~" << true;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("quote") << "a\"b" << false;
    QTest::newRow("tab") << "a\tb" << false;
    // Letters outside ASCII are rejected even though they are letters.
    QTest::newRow("umlaut") << QString::fromUtf8("\xC3\xA4") << false;
    QTest::newRow("plus") << "a+b" << false;
}

void TestStrUtils::safeText() {
    QFETCH(QString, s);
    QFETCH(bool, safe);
    QCOMPARE(IsSafeText(s), safe);
}

// ToggleCase swaps the case of each letter. SentenceCase lowers the text and capitalizes the start
// and the first character after a sentence end. TitleCase also capitalizes after a blank, a comma
// or an underscore. The rows below show which marks count for each.
void TestStrUtils::caseChange_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("toggled");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("title");
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("after full stop") << "hello. world"
                                     << "HELLO. WORLD"
                                     << "Hello. World"
                                     << "Hello. World";
    // A comma doesn't end a sentence, so SentenceCase leaves y lower, while TitleCase capitalizes
    // after it.
    QTest::newRow("comma keeps") << "x,y"
                                 << "X,Y"
                                 << "X,y"
                                 << "X,Y";
    QTest::newRow("underscore") << "some_file name"
                                << "SOME_FILE NAME"
                                << "Some_file name"
                                << "Some_File Name";
    // After "?" or "!", the following blank and comma are skipped, and the next letter still gets
    // the capital in SentenceCase.
    QTest::newRow("marks skipped") << "a?! ,b"
                                   << "A?! ,B"
                                   << "A?! ,B"
                                   << "A?! ,B";
    // After the full stop, the digit takes the capital, so "apples" stays lower in SentenceCase;
    // TitleCase still raises it after the blank.
    QTest::newRow("digit takes capital") << "a. 3 apples"
                                         << "A. 3 APPLES"
                                         << "A. 3 apples"
                                         << "A. 3 Apples";
    // SentenceCase lowers the capitals already in the text, not only the letters it doesn't raise.
    QTest::newRow("mixed") << "mIxEd CaSe"
                           << "MiXeD cAsE"
                           << "Mixed case"
                           << "Mixed Case";
    QTest::newRow("umlauts") << u("ärger. ÄRGER") << u("ÄRGER. ärger") << u("Ärger. Ärger")
                             << u("Ärger. Ärger");
    // Upper-casing ß gives "SS", so ToggleCase can return a longer string than it was given.
    // SentenceCase and TitleCase leave ß as it is.
    QTest::newRow("sharp s grows") << u("straße") << u("STRASSE") << u("Straße") << u("Straße");
    // At the very start, a leading blank takes the capital under SentenceCase, so "a" stays lower.
    // TitleCase raises it because it follows a blank.
    QTest::newRow("leading blank") << " abc"
                                   << " ABC"
                                   << " abc"
                                   << " Abc";
}

void TestStrUtils::caseChange() {
    QFETCH(QString, in);
    QFETCH(QString, toggled);
    QFETCH(QString, sentence);
    QFETCH(QString, title);
    QCOMPARE(ToggleCase(in), toggled);
    QCOMPARE(SentenceCase(in), sentence);
    QCOMPARE(TitleCase(in), title);
}

// NormalizeName changes only names with no lower-case letter: it keeps the first character and
// lowers the rest. Any lower-case letter, or an underscore, leaves the name exactly as given.
void TestStrUtils::normalizeName_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    QTest::newRow("all capitals") << "README.TXT"
                                  << "Readme.txt";
    QTest::newRow("mixed stays") << "ReadMe.TXT"
                                 << "ReadMe.TXT";
    // Digits, blanks, brackets, hyphens and dots don't block the change; only the letters after
    // the first are lowered.
    QTest::newRow("digits and marks") << "A1 (2)-B.DOC"
                                      << "A1 (2)-b.doc";
    // The underscore blocks the change just as a lower-case letter does.
    QTest::newRow("underscore is above A") << "MY_FILE"
                                           << "MY_FILE";
    // Capitals outside ASCII count as capitals, and they are lowered like ASCII ones.
    QTest::newRow("umlaut capitals") << u("ÄRGER.TXT") << u("Ärger.txt");
    // ß counts as a lower-case letter, so the name stays unchanged.
    QTest::newRow("sharp s is lower") << u("STRAßE") << u("STRAßE");
    // The first character is kept even when it is a digit, and all later capitals are lowered.
    QTest::newRow("first char kept") << "1ABC"
                                     << "1abc";
    QTest::newRow("empty") << ""
                           << "";
}

void TestStrUtils::normalizeName() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(NormalizeName(in), out);
}

// IncludeSlash appends "/" when the path doesn't end with one. ExcludeSlash drops one final slash
// but keeps the root as "/". Both leave an empty path empty.
void TestStrUtils::slashes_data() {
    QTest::addColumn<QString>("p");
    QTest::addColumn<QString>("included");
    QTest::addColumn<QString>("excluded");
    QTest::newRow("root") << "/"
                          << "/"
                          << "/";
    QTest::newRow("folder with slash") << "/a/"
                                       << "/a/"
                                       << "/a";
    QTest::newRow("folder without") << "/a"
                                    << "/a/"
                                    << "/a";
    QTest::newRow("relative") << "a"
                              << "a/"
                              << "a";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    // Only one final slash is removed: "/a//" becomes "/a/", not "/a".
    QTest::newRow("double slash loses one") << "/a//"
                                            << "/a//"
                                            << "/a/";
}

void TestStrUtils::slashes() {
    QFETCH(QString, p);
    QFETCH(QString, included);
    QFETCH(QString, excluded);
    QCOMPARE(IncludeSlash(p), included);
    QCOMPARE(ExcludeSlash(p), excluded);
}

// SamePath ignores a final slash and compares case-sensitively. "/home/x" and "/home/xy" differ
// even though one is a prefix of the other.
void TestStrUtils::samePath_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("final slash ignored") << "/home/x"
                                         << "/home/x/" << true;
    QTest::newRow("different") << "/home/x"
                               << "/home/y" << false;
    QTest::newRow("prefix only") << "/home/x"
                                 << "/home/xy" << false;
    QTest::newRow("case differs") << "/home/X"
                                  << "/home/x" << false;
    QTest::newRow("both empty") << ""
                                << "" << true;
}

void TestStrUtils::samePath() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(SamePath(a, b), same);
    // The check runs both ways round, so a final slash on either argument must be ignored.
    QCOMPARE(SamePath(b, a), same);
}

// PathPrefix keeps the text up to and including the n-th slash. Example: "/Apps/Tessaro" has
// slashes at indexes 0 and 5, so n=2 gives "/Apps/". The expected depths equal the slash count
// once a final slash is added, and an empty path has depth 0.
void TestStrUtils::prefixAndDepth_data() {
    QTest::addColumn<QString>("p");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("depth");
    QTest::newRow("two of three") << "/Apps/Tessaro/" << 2 << "/Apps/" << 3;
    QTest::newRow("no final slash") << "/Apps/Tessaro" << 2 << "/Apps/" << 3;
    QTest::newRow("root only") << "/Apps/Tessaro" << 1 << "/" << 3;
    QTest::newRow("all") << "/Apps/Tessaro/" << 3 << "/Apps/Tessaro/" << 3;
    // With fewer slashes than n, the whole path comes back as given, with no final slash added.
    QTest::newRow("fewer than asked") << "/Apps/Tessaro" << 5 << "/Apps/Tessaro" << 3;
    // n of 0 gives an empty prefix.
    QTest::newRow("zero") << "/Apps/" << 0 << "" << 2;
    QTest::newRow("relative") << "a/b" << 1 << "a/" << 2;
    QTest::newRow("root") << "/" << 1 << "/" << 1;
    QTest::newRow("empty") << "" << 1 << "" << 0;
    // Each slash counts on its own: the leading "//" uses up n=2, and the path's depth is 4.
    QTest::newRow("leading double slash") << "//srv/x" << 2 << "//" << 4;
}

void TestStrUtils::prefixAndDepth() {
    QFETCH(QString, p);
    QFETCH(int, n);
    QFETCH(QString, prefix);
    QFETCH(int, depth);
    QCOMPARE(PathPrefix(p, n), prefix);
    QCOMPARE(PathDepth(p), depth);
}

// Every absolute path here gives "/" for parts 0 to 2, and the relative path gives empty strings.
// Part 3 is the folder with its final slash and part 4 is the same without it; the root stays "/".
// Parts 5, 6 and 7 are the name, the name before its last dot, and the text after that dot.
void TestStrUtils::fileNamePart_data() {
    QTest::addColumn<QString>("p");
    QTest::addColumn<QStringList>("parts"); // parts 0 to 7
    QTest::newRow("file") << "/a/b.txt"
                          << QStringList{"/", "/", "/", "/a/", "/a", "b.txt", "b", "txt"};
    QTest::newRow("file in root") << "/b.txt"
                                  << QStringList{"/", "/", "/", "/", "/", "b.txt", "b", "txt"};
    QTest::newRow("two dots") << "/a/b.tar.gz"
                              << QStringList{"/", "/", "/", "/a/", "/a", "b.tar.gz", "b.tar", "gz"};
    // For a trailing dot, the base name drops it but the extension part is "." rather than empty.
    // This keeps a bare dot apart from no extension.
    QTest::newRow("dot alone") << "/a/b."
                               << QStringList{"/", "/", "/", "/a/", "/a", "b.", "b", "."};
    // A dot in the folder name isn't taken as the extension.
    QTest::newRow("no ext") << "/a.d/b"
                            << QStringList{"/", "/", "/", "/a.d/", "/a.d", "b", "b", ""};
    QTest::newRow("folder") << "/a/b/" << QStringList{"/", "/", "/", "/a/b/", "/a/b", "", "", ""};
    QTest::newRow("relative") << "b.txt" << QStringList{"", "", "", "", "", "b.txt", "b", "txt"};
    // A leading dot is the extension separator, so ".profile" has an empty base name and the
    // extension "profile".
    QTest::newRow("dot file") << "/h/.profile"
                              << QStringList{"/", "/", "/", "/h/", "/h", ".profile", "", "profile"};
    QTest::newRow("empty") << "" << QStringList{"", "", "", "", "", "", "", ""};
}

void TestStrUtils::fileNamePart() {
    QFETCH(QString, p);
    QFETCH(QStringList, parts);
    // Runs every part index from 0 to 7 against the list for the row.
    for (int part = 0; part < parts.size(); ++part)
        QCOMPARE(FileNamePart(p, part), parts.at(part));
    // Indexes outside 0 to 7 must give an empty string.
    QCOMPARE(FileNamePart(p, 8), QString());
    QCOMPARE(FileNamePart(p, -1), QString());
}

// ChangeExt replaces the text after the file name's last dot with ext, adding a dot when ext lacks
// one, or appends it when there is no extension. An empty ext makes a backup name instead, with
// "~" before the old extension.
void TestStrUtils::changeExt_data() {
    QTest::addColumn<QString>("p");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("out");
    QTest::newRow("backup name") << "/a/b.txt"
                                 << ""
                                 << "/a/b.~txt";
    QTest::newRow("backup of index") << "/c/fat.ini"
                                     << ""
                                     << "/c/fat.~ini";
    // Without an extension, the backup name still gets a dot followed by "~".
    QTest::newRow("backup without ext") << "/a/b"
                                        << ""
                                        << "/a/b.~";
    QTest::newRow("with dot") << "/a/b.txt"
                              << ".rtf"
                              << "/a/b.rtf";
    QTest::newRow("dot added") << "/a/b.txt"
                               << "rtf"
                               << "/a/b.rtf";
    QTest::newRow("appended") << "/a/b"
                              << "rtf"
                              << "/a/b.rtf";
    QTest::newRow("dot in folder only") << "/a.d/b"
                                        << "x"
                                        << "/a.d/b.x";
    // Only the last dot counts: ".gz" becomes ".xz" and ".tar" stays.
    QTest::newRow("last dot only") << "/a/b.tar.gz"
                                   << "xz"
                                   << "/a/b.tar.xz";
}

void TestStrUtils::changeExt() {
    QFETCH(QString, p);
    QFETCH(QString, ext);
    QFETCH(QString, out);
    QCOMPARE(ChangeExt(p, ext), out);
}

// Runs the tests under a QCoreApplication, so none of these helpers needs a GUI. The moc include
// provides the Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestStrUtils)
#include "tst_strutils.moc"
