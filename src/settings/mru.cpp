#include "settings/mru.h"

#include "settings/exregistry.h"

namespace tessaro {

namespace {

const QString kSequence = QStringLiteral("Sequence");

} // namespace

TMruLists::TMruLists(platform::Registry& registry, const QString& baseKey)
    : m_reg(std::make_unique<TExRegistry>(registry)), m_baseKey(baseKey) {
    m_reg->SetRootKey(TRootKey::CurrentUser);
}

TMruLists::~TMruLists() = default;

QString TMruLists::absoluteKey(const QString& keyPath) const {
    if (keyPath.startsWith(QLatin1Char('\\')))
        return keyPath;
    return QLatin1Char('\\') + m_baseKey + QLatin1Char('\\') + keyPath;
}

TMruLists::Record* TMruLists::record(int handle) const {
    if (handle < 0 || handle >= int(m_table.size()))
        return nullptr;
    return m_table[size_t(handle)].get();
}

int TMruLists::MruOpen(const QString& keyPath) {
    if (keyPath.size() > MaxSequence)
        return -1;
    TExRegistry& reg = *m_reg;
    reg.CloseKey();
    const QString key = absoluteKey(keyPath);
    if (!reg.OpenKeyReadOnly(key))
        return -1;
    auto rec = std::make_unique<Record>();
    try {
        rec->Sequence = reg.ReadString(kSequence).left(MaxSequence);
        if (rec->Sequence.isEmpty()) {
            reg.CloseKey();
            return -1;
        }
        for (QChar letter : std::as_const(rec->Sequence)) {
            const QString text = reg.ReadString(QString(letter));
            if (!text.isEmpty())
                rec->Entries.append({text, letter});
        }
    } catch (const ERegistryException&) {
        reg.CloseKey();
        return -1;
    }
    reg.CloseKey();
    rec->Key = keyPath;
    rec->Capacity = quint16(rec->Sequence.size());
    for (size_t i = 0; i < m_table.size(); ++i) {
        if (!m_table[i]) {
            m_table[i] = std::move(rec);
            return int(i);
        }
    }
    m_table.push_back(std::move(rec));
    return int(m_table.size()) - 1;
}

void TMruLists::MruAdd(int handle, const QString& text) {
    Record* rec = record(handle);
    if (!rec)
        return;
    for (qsizetype i = 0; i < rec->Entries.size(); ++i) {
        if (rec->Entries[i].Text.compare(text, Qt::CaseInsensitive) != 0)
            continue;
        const QChar letter = rec->Entries[i].Letter;
        rec->Sequence.remove(rec->Sequence.indexOf(letter), 1);
        rec->Sequence.prepend(letter);
        rec->Entries.move(i, 0);
        return;
    }
    const QChar letter = rec->Sequence.back();
    rec->Sequence = letter + rec->Sequence.chopped(1);
    rec->Entries.prepend({text, letter});
    if (rec->Entries.size() > rec->Capacity)
        rec->Entries.removeLast();
}

bool TMruLists::MruSave(int handle) {
    const Record* rec = record(handle);
    if (!rec)
        return true;
    TExRegistry& reg = *m_reg;
    reg.CloseKey();
    try {
        if (!reg.OpenKey(absoluteKey(rec->Key), true))
            return false;
        reg.WriteString(kSequence, rec->Sequence);
        QString written;
        for (const TMruEntry& e : rec->Entries) {
            // An older entry under a letter that a newer one took is stale.
            if (written.contains(e.Letter))
                continue;
            reg.WriteString(QString(e.Letter), e.Text);
            written += e.Letter;
        }
    } catch (const ERegistryException&) {
        reg.CloseKey();
        return false;
    }
    reg.CloseKey();
    return true;
}

void TMruLists::MruClose(int handle) {
    if (record(handle))
        m_table[size_t(handle)].reset();
}

bool TMruLists::IsOpen(int handle) const {
    return record(handle) != nullptr;
}

QStringList TMruLists::Strings(int handle) const {
    QStringList out;
    if (const Record* rec = record(handle))
        for (const TMruEntry& e : rec->Entries)
            out.append(e.Text);
    return out;
}

QList<TMruEntry> TMruLists::Entries(int handle) const {
    const Record* rec = record(handle);
    return rec ? rec->Entries : QList<TMruEntry>();
}

QString TMruLists::Sequence(int handle) const {
    const Record* rec = record(handle);
    return rec ? rec->Sequence : QString();
}

int TMruLists::Capacity(int handle) const {
    const Record* rec = record(handle);
    return rec ? rec->Capacity : -1;
}

} // namespace tessaro
