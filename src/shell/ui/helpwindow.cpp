#include "shell/ui/helpwindow.h"

#include "settings/ui/dialogservices.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace tessaro {

namespace {

const QString kTitle = QStringLiteral("Tessaro Help");

QString canonicalFolder(const QString& folder) {
    const QString c = QDir(folder).canonicalPath();
    return c.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : c;
}

} // namespace

THelpWindow::THelpWindow(const QString& helpFolder, TShellOpener opener, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(helpFolder), m_opener(std::move(opener)) {
    setObjectName(QStringLiteral("frHelp"));
    setWindowTitle(kTitle);
    resize(760, 560);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbHelp"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("acBack"));
    m_back->setShortcut(QKeySequence::Back);
    m_forward =
        bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
    m_forward->setObjectName(QStringLiteral("acForward"));
    m_forward->setShortcut(QKeySequence::Forward);
    m_contents =
        bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Contents"));
    m_contents->setObjectName(QStringLiteral("acContents"));
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("tbPage"));
    // Links are ours to judge: nothing opens by itself, nothing leaves the folder.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setSearchPaths({m_folder});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_browser);

    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_contents, &QAction::triggered, this,
            [this] { OpenPage(HelpPageForContext(hcContents)); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpWindow::FollowLink);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &THelpWindow::updateTitle);
    TranslateDialogForm(this);
    m_title = windowTitle();
}

THelpWindow::~THelpWindow() = default;

bool THelpWindow::OpenPage(const QString& page) {
    const QString name = HelpPageForTopic(page);
    bool shown = false;
    if (name.isEmpty()) {
        showMissing(page);
    } else {
        const qsizetype hash = name.indexOf(QLatin1Char('#'));
        shown =
            showFile(hash < 0 ? name : name.left(hash), hash < 0 ? QString() : name.mid(hash + 1));
    }
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    return shown;
}

bool THelpWindow::showFile(const QString& fileName, const QString& anchor) {
    const QString path = QDir(m_folder).filePath(fileName);
    if (!QFileInfo(path).isFile()) {
        showMissing(fileName);
        return false;
    }
    m_missing = false;
    QUrl url = QUrl::fromLocalFile(path);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    m_browser->setSource(url, QTextDocument::HtmlResource);
    return true;
}

void THelpWindow::showMissing(const QString& page) {
    m_missing = true;
    m_browser->setHtml(
        QStringLiteral(
            "<html><head><title>Page not found</title></head><body>"
            "<h2>Page not found</h2><p>The help page <b>%1</b> is not in <tt>%2</tt>.</p>"
            "<p>The help files may not be installed completely.</p></body></html>")
            .arg(page.toHtmlEscaped(), QDir::toNativeSeparators(m_folder).toHtmlEscaped()));
    updateTitle();
}

QString THelpWindow::CurrentPage() const {
    const QUrl source = m_browser->source();
    if (m_missing || !source.isLocalFile())
        return QString();
    QString page = QFileInfo(source.toLocalFile()).fileName();
    if (source.hasFragment() && !source.fragment().isEmpty())
        page += QLatin1Char('#') + source.fragment();
    return page;
}

bool THelpWindow::FollowLink(const QUrl& link) {
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto"))
        return m_opener && m_opener(link.toString());

    const QUrl base =
        m_browser->source().isLocalFile()
            ? m_browser->source()
            : QUrl::fromLocalFile(QDir(m_folder).filePath(HelpPageForContext(hcContents)));
    const QUrl target = base.resolved(link);
    if (!target.isLocalFile())
        return false;
    const QFileInfo file(target.toLocalFile());
    if (canonicalFolder(file.absolutePath()) != canonicalFolder(m_folder))
        return false;
    QString page = file.fileName();
    if (target.hasFragment() && !target.fragment().isEmpty())
        page += QLatin1Char('#') + target.fragment();
    const QString name = HelpPageForTopic(page);
    if (name.isEmpty())
        return false;
    const qsizetype hash = name.indexOf(QLatin1Char('#'));
    return showFile(hash < 0 ? name : name.left(hash), hash < 0 ? QString() : name.mid(hash + 1));
}

void THelpWindow::updateTitle() {
    // The contents page is titled like the window itself: its name shows once.
    const QString title = m_browser->documentTitle().trimmed();
    const bool plain = title.isEmpty() || title.compare(kTitle, Qt::CaseInsensitive) == 0 ||
                       title.compare(m_title, Qt::CaseInsensitive) == 0;
    setWindowTitle(plain ? m_title : m_title + QLatin1String(" - ") + title);
}

} // namespace tessaro
