#pragma once
// The About box: what this program is, which version, who made it, what it
// was built with and runs on, and how to reach the maker.

#include "shell/ui/help.h"

#include <QDialog>

class QLabel;

namespace tessaro {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(const TMakerAddresses& addresses, TShellOpener opener, QWidget* parent = nullptr);

    // "Version 1.0.0": the version compiled into this build.
    static QString VersionText();
    // "Built with Qt 6.4.2, running on Qt 6.4.2".
    static QString QtText();
    // Qt, the system, and the memory available (in bytes; negative: unknown).
    static QString SystemText(qint64 availableMemory);

    // The labels, for translation and for tests.
    QLabel* ProductLabel() const { return m_product; }
    QLabel* VersionLabel() const { return m_version; }
    QLabel* SystemLabel() const { return m_system; }
    QLabel* LinksLabel() const { return m_links; }

private:
    QLabel* m_product;
    QLabel* m_version;
    QLabel* m_system;
    QLabel* m_links;
    TShellOpener m_opener;
};

} // namespace tessaro
