#pragma once
// Short lists of recent entries behind combo boxes, each stored under its own
// key as a "Sequence" of letters (most recent first) and one value per letter.
// An open list is referred to by its handle, the index of its slot in the table.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tessaro {

namespace platform {
class Registry;
}
class TExRegistry;

struct TMruEntry {
    QString Text;
    QChar Letter;
    bool operator==(const TMruEntry&) const = default;
};

class TMruLists {
public:
    static constexpr int MaxSequence = 255;

    // Key paths that do not start with "\" are taken below `baseKey` (the
    // product key, backslash-separated, without a leading backslash).
    TMruLists(platform::Registry& registry, const QString& baseKey);
    ~TMruLists();
    TMruLists(const TMruLists&) = delete;
    TMruLists& operator=(const TMruLists&) = delete;

    // -1 when the key or its "Sequence" is missing or empty, or cannot be read.
    int MruOpen(const QString& keyPath);
    // Moves an entry equal to `text` (any letter case) to the top, or puts
    // `text` on top under the least recent letter.
    void MruAdd(int handle, const QString& text);
    // False when the key could not be written; invalid handles do nothing.
    bool MruSave(int handle);
    // The handle becomes free for reuse.
    void MruClose(int handle);

    bool IsOpen(int handle) const;
    QStringList Strings(int handle) const; // the entries' texts, most recent first
    QList<TMruEntry> Entries(int handle) const;
    QString Sequence(int handle) const;
    int Capacity(int handle) const; // -1 for an invalid handle

private:
    struct Record {
        QString Sequence;
        QList<TMruEntry> Entries;
        QString Key;
        quint16 Capacity = 0;
    };
    Record* record(int handle) const;
    QString absoluteKey(const QString& keyPath) const;

    std::unique_ptr<TExRegistry> m_reg;
    QString m_baseKey;
    std::vector<std::unique_ptr<Record>> m_table; // null = free slot
};

} // namespace tessaro
