#pragma once
// In-process clipboard with the semantics the clip store relies on: ordered
// formats, a notice for every change (also our own), and a busy state that
// refuses opens. Tests steer it as a foreign owner would.

#include "platform/clipboard.h"

#include <QList>
#include <QPair>

namespace tessaro::platform {

class FakeClipboard final : public Clipboard {
    Q_OBJECT
public:
    using Format = QPair<QString, QByteArray>;

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    QStringList formats() override;
    std::optional<QByteArray> data(const QString& format, qsizetype maxBytes = -1) override;
    bool clear() override;
    bool setData(const QString& format, const QByteArray& bytes) override;
    // With worker reads on: a copy of the content held now, as the X11
    // clipboard hands out for reads on another thread.
    std::unique_ptr<Clipboard> readerForWorker() override;
    QStringList ownerClass() override {
        return m_open && !m_ownedByUs ? m_ownerClass : QStringList();
    }

    // --- test controls ---
    // The window class of the foreign owner of the next content.
    void setOwnerClass(const QStringList& names) { m_ownerClass = names; }
    // A foreign owner replaces the content with `formats` in this order and the
    // change notice fires.
    void setForeignContent(const QList<Format>& formats);
    // Current content, whoever owns it.
    QList<Format> content() const { return m_content; }
    bool ownedByUs() const { return m_ownedByUs; }
    // While busy, open() fails (another program holds the clipboard).
    void setBusy(bool busy) { m_busy = busy; }
    // The next `n` opens fail, then opens succeed again.
    void refuseOpens(int n) { m_refuse = n; }
    // A format whose read fails (the owner answers garbage or not at all).
    void setFailingFormat(const QString& format) { m_failing = format; }
    int openCount() const { return m_opens; }
    // The capture reads on its worker thread, through readerForWorker().
    void setWorkerReads(bool on) { m_workerReads = on; }

private:
    QList<Format> m_content;
    QList<Format> m_pending;
    QString m_failing;
    QStringList m_ownerClass;
    bool m_open = false;
    bool m_busy = false;
    bool m_writing = false;
    bool m_ownedByUs = false;
    int m_refuse = 0;
    int m_opens = 0;
    bool m_workerReads = false;
};

} // namespace tessaro::platform
