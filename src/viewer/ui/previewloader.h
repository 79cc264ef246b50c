#pragma once
// Reading a file for the preview away from the GUI thread. A format loads into
// stand-ins of the viewing controls that only collect what they are given (the
// lines, the picture, the rich-text document, the page); the GUI thread then
// hands the result to the real control in one step. Requests run one at a time,
// in order, so that a format's decoder never serves two files at once; a request
// that became stale before it started is skipped, and a stale result is dropped.

#include "viewer/formats/qrnformats.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

class QTextDocument;

namespace tessaro {

struct TPreviewResult {
    TPreviewResult() = default;
    ~TPreviewResult();
    TPreviewResult(const TPreviewResult&) = delete;
    TPreviewResult& operator=(const TPreviewResult&) = delete;

    quint64 Generation = 0;
    TFormatKind Kind = fkText;
    QString Text;
    QImage Picture;
    // Text and rich text: a document without parent, living in the GUI thread
    // once the result arrives there (for text with the plain-text editor's
    // layout); whoever takes it sets this to null.
    QTextDocument* Document = nullptr;
    QString Html;
    QString Info;
    QString Error; // not empty: the load failed with this message
};

using TPreviewCallback = std::function<void(std::shared_ptr<TPreviewResult>)>;

// Loads `fileName` through `format` as content of `kind` (text for a format of
// another kind read as text) on the calling thread. Never throws: a failure is
// the result's Error. A rich-text document is handed over to `guiThread`.
std::shared_ptr<TPreviewResult> LoadPreview(TBasicFileFormat& format, TFormatKind kind,
                                            const QString& fileName, QThread* guiThread);

class TPreviewLoader : public QObject {
    Q_OBJECT
public:
    explicit TPreviewLoader(QObject* parent = nullptr);
    ~TPreviewLoader() override; // waits for the load in progress

    // Starts a new request and makes every earlier one stale. `done` runs on
    // this object's thread unless the request became stale first. `cleanup`
    // (may be empty) runs on the worker after the load, stale or not, e.g. to
    // delete a temporary copy.
    quint64 Start(TBasicFileFormat* format, TFormatKind kind, const QString& fileName,
                  TPreviewCallback done, std::function<void()> cleanup = {});
    // Makes every request stale.
    void Abandon() { ++m_generation; }
    quint64 Generation() const { return m_generation; }
    bool Busy() const { return m_running > 0; }
    // Waits until nothing runs (tests and shutdown).
    bool WaitForDone(int msecs = -1) { return m_pool.waitForDone(msecs); }

private:
    QThreadPool m_pool;
    std::atomic<quint64> m_generation{0};
    std::atomic<int> m_running{0};
};

} // namespace tessaro
