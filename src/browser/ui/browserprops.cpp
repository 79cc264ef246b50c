#include "browser/ui/browserprops.h"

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

qint64 TBrowserPropsDialog::TotalSize(const QStringList& paths, int* count, int limit) {
    qint64 total = 0;
    int n = 0;
    for (const QString& p : paths) {
        const QFileInfo fi(p);
        ++n;
        if (fi.isDir() && !fi.isSymLink()) {
            QDirIterator it(p,
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext() && n < limit) {
                it.next();
                ++n;
                const QFileInfo c = it.fileInfo();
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
    for (const auto& [bit, c] : bits)
        s += (p & bit) ? QLatin1Char(c) : QLatin1Char('-');
    return s + QStringLiteral("  (%1, %2)").arg(fi.owner(), fi.group());
}

} // namespace

TBrowserPropsDialog::TBrowserPropsDialog(const QStringList& paths,
                                         const std::function<QString(qint64)>& sizeText,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TBrowserPropsDialog"));
    auto* form = new QFormLayout(this);
    auto line = [&](const QString& name, const QString& caption, const QString& value) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(name);
        auto* v = new QLabel(value, this);
        v->setObjectName(name + QStringLiteral("Value"));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setAccessibleName(caption);
        l->setBuddy(v);
        form->addRow(l, v);
    };
    const QLocale loc;
    int count = 0;
    const qint64 total = TotalSize(paths, &count);
    if (paths.size() == 1) {
        const QFileInfo fi(paths.first());
        setWindowTitle(tr("Properties of %1").arg(fi.fileName()));
        static QMimeDatabase db;
        line(QStringLiteral("lbName"), tr("Name:"), fi.fileName());
        line(QStringLiteral("lbType"), tr("Type:"),
             fi.isSymLink() ? tr("Link to %1").arg(fi.symLinkTarget())
                            : db.mimeTypeForFile(fi, QMimeDatabase::MatchExtension).comment());
        line(QStringLiteral("lbFolder"), tr("Location:"), fi.absolutePath());
        line(QStringLiteral("lbSize"), tr("Size:"), sizeText(total) + tr("bytes"));
        if (fi.isDir())
            line(QStringLiteral("lbContains"), tr("Contains:"), tr("%1 entries").arg(count - 1));
        line(QStringLiteral("lbModified"), tr("Modified:"),
             loc.toString(fi.lastModified(), QLocale::LongFormat));
        line(QStringLiteral("lbAccessed"), tr("Accessed:"),
             loc.toString(fi.lastRead(), QLocale::LongFormat));
        line(QStringLiteral("lbPermissions"), tr("Permissions:"), permissions(fi));
    } else {
        setWindowTitle(tr("Properties"));
        line(QStringLiteral("lbName"), tr("Name:"), tr("%1 entries").arg(paths.size()));
        line(QStringLiteral("lbSize"), tr("Size:"), sizeText(total) + tr("bytes"));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("btClose"));
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(tr("Close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setAccessibleName(windowTitle());
    TranslateDialogForm(this);
}

QString TBrowserPropsDialog::Value(const QString& name) const {
    auto* l = findChild<QLabel*>(name);
    return l ? l->text() : QString();
}

} // namespace tessaro
