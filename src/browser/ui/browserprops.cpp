/*
 * Builds a form dialog with the properties of the given paths. TotalSize walks folders without
 * following links to count entries and add up file sizes. With one path the form shows its name,
 * type, location, size, entry count, dates and permissions; with several it shows only the count
 * and the total. Captions are written in English, translated by TranslateDialogForm, and then
 * copied into the accessible names of their values.
 */
#include "browser/ui/browserprops.h"

#include "localization/localizator.h"
#include "settings/ui/dialogservices.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>

namespace tessaro {

// n counts every top-level path and every entry found below a folder, so a single folder holding 3
// files gives 4.
qint64 TBrowserPropsDialog::TotalSize(const QStringList& paths, int* count, int limit) {
    qint64 total = 0;
    int n = 0;
    for (const QString& p : paths) {
        const QFileInfo fi(p);
        ++n;
        // Symlinked folders are counted but not entered, so no file is added twice through a link.
        if (fi.isDir() && !fi.isSymLink()) {
            QDirIterator it(p,
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            // The limit stops only the walks inside folders: once n reaches it, later paths are
            // still counted and plain files still added.
            while (it.hasNext() && n < limit) {
                it.next();
                ++n;
                const QFileInfo c = it.fileInfo();
                // Only regular files add bytes; folders and links count as entries only.
                if (c.isFile() && !c.isSymLink())
                    total += c.size();
            }
        } else if (fi.isFile()) {
            total += fi.size();
        }
    }
    if (count)
        *count = n;
    return total;
}

namespace {

QString permissions(const QFileInfo& fi) {
    const QFile::Permissions p = fi.permissions();
    QString s;
    const std::pair<QFile::Permission, char> bits[] = {
        {QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'}, {QFile::ExeOwner, 'x'},
        {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
        {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'}};
    // Builds owner, group and other triplets, e.g. "rwxr-x---", followed by the owner and group
    // names.
    for (const auto& [bit, c] : bits)
        s += (p & bit) ? QLatin1Char(c) : QLatin1Char('-');
    return s + QStringLiteral("  (%1, %2)").arg(fi.owner(), fi.group());
}

constexpr int kPropertiesOfString = 207;
constexpr int kPropertiesString = 208;
constexpr int kLinkToString = 209;
constexpr int kEntriesString = 210; // "%d entry|%d entries"
constexpr int kBytesString = 211;

// Language string n; the English text while there is no language.
QString text(int n, const char* english) {
    const QString s = GetString(n);
    // An empty string from GetString means no language text, so the English text is used.
    return s.isEmpty() ? QString::fromUtf8(english) : s;
}

QString entries(int count) {
    // PluralForm chooses the form for `count` from the '|'-separated text, and FormatText puts the
    // number in.
    return FormatText(PluralForm(text(kEntriesString, "%d entry|%d entries"), count), {count});
}

} // namespace

TBrowserPropsDialog::TBrowserPropsDialog(const QStringList& paths,
                                         const std::function<QString(qint64)>& sizeText,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TBrowserPropsDialog"));
    // The caption names the entries: the language strings give it.
    MarkRunTimeText(this);
    auto* form = new QFormLayout(this);
    QList<QLabel*> captions;
    auto line = [&](const QString& name, const char* caption, const QString& value) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(name);
        auto* v = new QLabel(value, this);
        v->setObjectName(name + QStringLiteral("Value"));
        MarkRunTimeText(v);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setBuddy(v);
        form->addRow(l, v);
        captions.append(l);
    };
    const QLocale loc;
    int count = 0;
    // One walk serves both the size line and the entry count.
    const qint64 total = TotalSize(paths, &count);
    const QString bytes = text(kBytesString, "bytes");
    if (paths.size() == 1) {
        const QFileInfo fi(paths.first());
        setWindowTitle(FormatText(text(kPropertiesOfString, "Properties of %s"), {fi.fileName()}));
        static QMimeDatabase db;
        line(QStringLiteral("lbName"), "Name:", fi.fileName());
        line(QStringLiteral("lbType"), "Type:",
             fi.isSymLink() ? FormatText(text(kLinkToString, "Link to %s"), {fi.symLinkTarget()})
                            : db.mimeTypeForFile(fi, QMimeDatabase::MatchExtension).comment());
        line(QStringLiteral("lbFolder"), "Location:", fi.absolutePath());
        line(QStringLiteral("lbSize"), "Size:", sizeText(total) + bytes);
        if (fi.isDir())
            line(QStringLiteral("lbContains"), "Contains:", entries(count - 1));
        line(QStringLiteral("lbModified"),
             "Modified:", loc.toString(fi.lastModified(), QLocale::LongFormat));
        line(QStringLiteral("lbAccessed"),
             "Accessed:", loc.toString(fi.lastRead(), QLocale::LongFormat));
        line(QStringLiteral("lbPermissions"), "Permissions:", permissions(fi));
    } else {
        setWindowTitle(text(kPropertiesString, "Properties"));
        line(QStringLiteral("lbName"), "Name:", entries(int(paths.size())));
        line(QStringLiteral("lbSize"), "Size:", sizeText(total) + bytes);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("btClose"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btCloseButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Captions are translated before the accessible names are taken from them, so those names
    // follow the language in use.
    TranslateDialogForm(this);
    // Read as "Size: 12 bytes" in the language in use.
    for (QLabel* l : captions)
        l->buddy()->setAccessibleName(l->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    setAccessibleName(windowTitle());
}

QString TBrowserPropsDialog::Value(const QString& name) const {
    auto* l = findChild<QLabel*>(name);
    return l ? l->text() : QString();
}

} // namespace tessaro
