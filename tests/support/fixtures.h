#pragma once
// The third-party sample files under tests/fixtures. A test program that needs
// them checks its folders first, so a clone without them fails with one message
// naming the folder instead of aborting somewhere inside a data table.
#include <QDir>
#include <QString>
#include <QTest>

namespace tessaro::test {

inline QString fixturePath(const QString& relative) {
    return QStringLiteral(TESSARO_FIXTURES "/") + relative;
}

// Empty when `folder` exists and holds at least one file, else the complaint.
inline QString missingFixtures(const QString& folder) {
    const QString path = fixturePath(folder);
    const QDir dir(path);
    if (!dir.exists())
        return QStringLiteral("fixture folder missing: %1").arg(path);
    if (dir.entryList(QDir::Files).isEmpty())
        return QStringLiteral("fixture folder empty: %1").arg(path);
    return {};
}

} // namespace tessaro::test

// For initTestCase: a failure there stops the program's remaining tests cleanly.
#define TESSARO_REQUIRE_FIXTURES(folder)                                                 \
    do {                                                                                 \
        const QString complaint = ::tessaro::test::missingFixtures(QStringLiteral(folder)); \
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));                            \
    } while (false)
