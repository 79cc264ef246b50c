#pragma once
// One running program per user: a lock file in the runtime folder decides who
// runs, and a local socket named after the instance lets later starts (and
// tessaro-cli) talk to the running one. The lock is an advisory lock that the
// kernel drops with its process, so a killed instance never blocks a new start.
//
// The channel carries one request and one reply per connection, each framed
// as a four-byte big-endian length and a UTF-8 JSON document: the request is an
// array of strings (a command and its arguments), the reply an object with
// "code" (0 done) and "text"; a reply with "data" true is followed by one
// more frame holding raw bytes.

#include "platform/fileio.h"
#include "shell/startup/startupfailure.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace tessaro {

// The single-instance name; the lock file and the socket are named after it.
inline constexpr char InstanceName[] = "Norvane-Tessaro";

struct TInstanceReply {
    TInstanceReply() = default;
    TInstanceReply(int code, QString text, QByteArray data = {})
        : Code(code), Text(std::move(text)), Data(std::move(data)) {}
    int Code = 0;
    QString Text;
    // Bytes the tool prints as they stand (a listing, a clip's content): sent
    // in a frame of their own after the reply, never escaped into its text.
    QByteArray Data;
};

class TInstance : public QObject {
    Q_OBJECT
public:
    enum TRole { irNone, irPrimary, irSecondary, irFailed };

    // Replies of the running instance that are not a handler's.
    static constexpr int ReplyUnknownCommand = 64;
    static constexpr int ReplyBadRequest = 65;
    // Requests larger than this are refused before anything is read into memory.
    static constexpr qint32 MaxMessageBytes = 1 << 20;
    // Replies carry what the tool prints (a listing of 32,000 clips, a large
    // clip) and come from the program itself: the limit is wider.
    static constexpr qint32 MaxReplyBytes = 256 << 20;
    static constexpr int ReplyTooLarge = 66;
    // The request "activate" asks the running instance to come forward.
    static constexpr char ActivateCommand[] = "activate";

    // `runtimeDir` empty: $XDG_RUNTIME_DIR, or Qt's private fallback when unset.
    explicit TInstance(const QString& name = QString::fromLatin1(InstanceName),
                       const QString& runtimeDir = QString(), QObject* parent = nullptr);
    ~TInstance() override;

    // Takes the lock. The runtime folder must be this user's alone. Primary: the socket is
    // listening when this returns. Secondary: another process holds the lock. Failed: the runtime
    // folder or the socket is unusable (`error` says why); the program may run alone.
    TRole Start(QString* error = nullptr);
    TRole Role() const { return m_role; }

    // Secondary: asks the running instance to come forward; true when it
    // answered. Waits up to `timeoutMs` for a primary that is still starting.
    bool BringRunningForward(int timeoutMs = 3000);
    // Sends `message` to the running instance and waits for its reply.
    bool SendToRunning(const QStringList& message, TInstanceReply* reply = nullptr,
                       int timeoutMs = 3000) const;
    // The same for any socket path; usable without a TInstance (tessaro-cli).
    static bool Send(const QString& socketPath, const QStringList& message,
                     TInstanceReply* reply = nullptr, int timeoutMs = 3000);

    // Primary: answers requests other than "activate"; without a handler they
    // get ReplyUnknownCommand. Runs on the main thread.
    using THandler = std::function<TInstanceReply(const QStringList& message)>;
    void SetMessageHandler(THandler handler) { m_handler = std::move(handler); }

    QString LockPath() const { return m_dir + QLatin1Char('/') + m_name + QStringLiteral(".lock"); }
    QString SocketPath() const { return m_dir + QLatin1Char('/') + m_name; }
    // Whether a program listens on `socketPath` now. A program that holds the
    // lock but does not listen yet is not running for this question: it takes
    // the data folder's lock before it reads any collection.
    static bool IsListening(const QString& socketPath, int timeoutMs = 1000);
    // The runtime folder a TInstance uses when given none.
    static QString DefaultRuntimeDir();

Q_SIGNALS:
    // Another start asked this instance to come forward.
    void bringForward();

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);
    TInstanceReply answer(const QByteArray& request);

    QString m_name;
    QString m_dir;
    TRole m_role = irNone;
    std::unique_ptr<platform::FileLock> m_lock;
    QLocalServer* m_server = nullptr;
    THandler m_handler;
};

// A start that found the program running: tells the user so, asks the running
// instance to come forward and gives the exit code (0, answered or not).
int AnswerSecondStart(TInstance& instance, const TMessageBoxFunction& messageBox);

} // namespace tessaro
