/*
 * An in-memory Clipboard for tests, holding content and pending writes as ordered (format, bytes)
 * lists. clear() starts a pending set, setData fills it, and close() commits it and emits
 * changed(). open() counts every attempt and refuses while open, busy or while refusals remain.
 * readerForWorker hands a copy of the state to a separate fake.
 */
#include "platform/fake/fakeclipboard.h"

#include <utility>

namespace tessaro::platform {

bool FakeClipboard::open() {
    // Refused attempts count too: refuseOpens(2) followed by a successful open gives openCount 3.
    ++m_opens;
    // A busy refusal does not use up a pending refusal.
    if (m_open || m_busy)
        return false;
    if (m_refuse > 0) {
        --m_refuse;
        return false;
    }
    m_open = true;
    // An open that never calls clear() closes without touching the content.
    m_writing = false;
    return true;
}

void FakeClipboard::close() {
    if (!m_open)
        return;
    m_open = false;
    // After clear() with no setData, the committed content is empty and still owned by us.
    if (m_writing) {
        m_writing = false;
        m_content = m_pending;
        m_pending.clear();
        m_ownedByUs = true;
        // The system tells every viewer while the writer is still inside its close.
        Q_EMIT changed();
    }
}

QStringList FakeClipboard::formats() {
    QStringList out;
    if (!m_open)
        return out;
    for (const Format& f : std::as_const(m_content))
        out << f.first;
    return out;
}

std::optional<QByteArray> FakeClipboard::data(const QString& format, qsizetype maxBytes) {
    setLastReadTooLarge(false);
    // A failing format returns nullopt without setting the too-large flag.
    if (!m_open || format == m_failing)
        return std::nullopt;
    for (const Format& f : std::as_const(m_content)) {
        if (f.first == format) {
            // A maxBytes of -1 means no limit; 10 bytes against a limit of 8 gives nullopt with
            // lastReadTooLarge true.
            if (maxBytes >= 0 && f.second.size() > maxBytes) {
                setLastReadTooLarge(true);
                return std::nullopt;
            }
            return f.second;
        }
    }
    return std::nullopt;
}

std::unique_ptr<Clipboard> FakeClipboard::readerForWorker() {
    if (!m_workerReads)
        return nullptr;
    auto reader = std::make_unique<FakeClipboard>();
    reader->m_content = m_content;
    reader->m_failing = m_failing;
    reader->m_busy = m_busy;
    // Refusals waiting for the next opens are the reader's.
    reader->m_refuse = std::exchange(m_refuse, 0);
    reader->m_ownedByUs = m_ownedByUs;
    reader->m_ownerClass = m_ownerClass;
    return reader;
}

bool FakeClipboard::clear() {
    if (!m_open)
        return false;
    m_writing = true;
    m_pending.clear();
    return true;
}

bool FakeClipboard::setData(const QString& format, const QByteArray& bytes) {
    if (!m_open || !m_writing)
        return false;
    // Setting a format again replaces its bytes and keeps its first position.
    for (Format& f : m_pending) {
        if (f.first == format) {
            f.second = bytes;
            return true;
        }
    }
    m_pending.append({format, bytes});
    return true;
}

void FakeClipboard::setForeignContent(const QList<Format>& formats) {
    // Works without an open and regardless of busy, as a foreign owner would.
    m_content = formats;
    m_ownedByUs = false;
    Q_EMIT changed();
}

} // namespace tessaro::platform
