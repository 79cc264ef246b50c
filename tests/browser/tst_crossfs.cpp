// A move to another file system: a tmpfs mounted for the test. Every byte of
// 1,000 files arrives, the source goes, and undo brings it all back.
#include "browser/fileopengine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaro;

namespace {

// Maps each file's path, relative to root, to the SHA-1 of its contents; hidden files count,
// folders do not, and a file that cannot be opened is left out. Two trees compare equal only with
// the same names and the same bytes.
QMap<QString, QByteArray> digests(const QString& root) {
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            out[QDir(root).relativeFilePath(p)] =
                QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
    }
    return out;
}

} // namespace

class TestCrossFs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void moveThousandFiles();

private:
    QTemporaryDir m_mount;
    bool m_mounted = false;
};

void TestCrossFs::initTestCase() {
    QProcess mount;
    // A 64 MB tmpfs is mounted over the temporary folder, which usually needs privileges the test
    // runner may lack.
    mount.start("mount", {"-t", "tmpfs", "-o", "size=64m", "tessaro-test", m_mount.path()});
    // A timeout, a crash or a nonzero exit skips the whole test case instead of failing it, with
    // the tool's error output and QProcess's error text as the reason.
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0)
        QSKIP(qPrintable("mounting a tmpfs was refused: " +
                         QString::fromLocal8Bit(mount.readAllStandardError()).trimmed() +
                         mount.errorString()));
    m_mounted = true;
}

void TestCrossFs::cleanupTestCase() {
    // Unmounts only what this test mounted; this runs before the test object, and with it m_mount,
    // is destroyed.
    if (m_mounted)
        QProcess::execute("umount", {m_mount.path()});
}

void TestCrossFs::moveThousandFiles() {
    QTemporaryDir src;
    const QString tree = src.path() + "/tree";
    for (int i = 0; i < 1000; ++i) {
        // i % 10 spreads the files over d0 to d9, 100 per folder.
        const QString path = QStringLiteral("%1/d%2/f%3.bin").arg(tree).arg(i % 10).arg(i);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each file holds (i * 37 % 20000) copies of one byte, then i in decimal, so no two files
        // match and none is empty; for example i = 0 gives just "0", i = 600 gives 2200 bytes plus
        // "600".
        QByteArray data(i * 37 % 20000, char(i));
        data.append(QByteArray::number(i));
        f.write(data);
    }
    // Different devices prove the move really crosses file systems and cannot be a plain rename.
    QVERIFY(QStorageInfo(m_mount.path()).device() != QStorageInfo(src.path()).device());
    const auto before = digests(tree);
    QCOMPARE(before.size(), 1000);

    TFileOpEngine engine;
    QVERIFY2(engine.Move({tree}, m_mount.path()), qPrintable(engine.Errors().join('\n')));
    QVERIFY(!QFileInfo::exists(tree));
    QCOMPARE(digests(m_mount.path() + "/tree"), before);

    TFileOpEngine undo;
    // A fresh engine works from the first engine's undo record alone.
    QVERIFY2(undo.Undo(engine.UndoRecord()), qPrintable(undo.Errors().join('\n')));
    QCOMPARE(digests(tree), before);
    QVERIFY(!QFileInfo::exists(m_mount.path() + "/tree"));
}

QTEST_GUILESS_MAIN(TestCrossFs)
#include "tst_crossfs.moc"
