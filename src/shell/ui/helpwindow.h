#pragma once
// The help window: the program's HTML pages in a read-only browser with back,
// forward and contents. It is a window of its own (no owner), so that it stays
// open beside the main window and outlives the dialog that asked for it. Links
// to other pages stay inside the help folder; web and mail links go to the
// desktop.

#include "shell/ui/help.h"

#include <QUrl>
#include <QWidget>

class QAction;
class QTextBrowser;

namespace tessaro {

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(const QString& helpFolder, TShellOpener opener = DefaultShellOpener(),
                         QWidget* parent = nullptr);
    ~THelpWindow() override;

    QString Folder() const { return m_folder; }
    // Shows `page` (a file of the help folder, optionally with "#anchor") and
    // brings the window forward. A missing file shows a page that says so and
    // gives false.
    bool OpenPage(const QString& page);
    // The file name of the page shown, with its anchor when it has one; empty
    // while a missing page is reported.
    QString CurrentPage() const;

    QTextBrowser* Browser() const { return m_browser; }
    QAction* BackAction() const { return m_back; }
    QAction* ForwardAction() const { return m_forward; }
    QAction* ContentsAction() const { return m_contents; }

    // What a click on `link` of the current page does: another page or an anchor
    // is shown, web and mail addresses are handed to the desktop, anything else
    // is refused. Returns whether the link was followed.
    bool FollowLink(const QUrl& link);

private:
    bool showFile(const QString& fileName, const QString& anchor);
    void showMissing(const QString& page);
    void updateTitle();

    QString m_folder;
    QString m_title; // the window's own title in the language in use
    TShellOpener m_opener;
    QTextBrowser* m_browser;
    QAction* m_back;
    QAction* m_forward;
    QAction* m_contents;
    // The browser keeps the last source while a missing page is reported.
    bool m_missing = false;
};

} // namespace tessaro
