#include "shell/startup/instance.h"

#include "platform/peercred.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cstdio>

namespace tessaro {

namespace {

// A client that connects and then says nothing must not hold a socket forever.
constexpr int ServerReadTimeoutMs = 5000;
// Nor one that never reads its answer. The answer itself may come late (a
// request waits for a large collection to be read) and be large (a listing of
// 32,000 clips): the clock for reading it starts when it is sent.
constexpr int ServerAnswerTimeoutMs = 60000;

QByteArray frame(const QByteArray& payload) {
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

// The length of the frame at the start of `buffer`; -1 while the header is
// incomplete, -2 when it announces more than the limit.
qint64 frameLength(const QByteArray& buffer, qint32 limit = TInstance::MaxMessageBytes) {
    if (buffer.size() < 4)
        return -1;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > quint32(limit))
        return -2;
    return length;
}

// Reads one frame from a blocking socket until `deadline`; false on timeout,
// an oversized frame or a connection closed early. `buffer` keeps what came
// after the frame for the next one.
bool readFrame(QLocalSocket& socket, const QDeadlineTimer& deadline, QByteArray& buffer,
               QByteArray* payload, qint32 limit) {
    for (;;) {
        buffer += socket.readAll();
        const qint64 length = frameLength(buffer, limit);
        if (length == -2)
            return false;
        if (length >= 0 && buffer.size() >= 4 + length) {
            *payload = buffer.mid(4, length);
            buffer.remove(0, 4 + length);
            return true;
        }
        if (deadline.hasExpired())
            return false;
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) &&
            socket.bytesAvailable() == 0)
            return false;
    }
}

} // namespace

TInstance::TInstance(const QString& name, const QString& runtimeDir, QObject* parent)
    : QObject(parent), m_name(name),
      m_dir(runtimeDir.isEmpty() ? DefaultRuntimeDir() : runtimeDir) {}

TInstance::~TInstance() {
    if (m_server) {
        m_server->close();
        // Our own socket file; the next start would remove it anyway.
        QLocalServer::removeServer(SocketPath());
    }
}

QString TInstance::DefaultRuntimeDir() {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!dir.isEmpty() && QDir::isAbsolutePath(dir))
        return QDir::cleanPath(dir);
    // Qt makes a private folder under the temporary folder when the session has none.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

TInstance::TRole TInstance::Start(QString* error) {
    if (m_role != irNone)
        return m_role;
    if (m_dir.isEmpty() || !QFileInfo(m_dir).isDir()) {
        if (error)
            *error = QStringLiteral("%1: the runtime folder does not exist").arg(m_dir);
        return m_role = irFailed;
    }
    // A socket in a folder others can write to could be replaced under us.
    if (!platform::isPrivateDir(m_dir)) {
        if (error)
            *error =
                QStringLiteral("%1: the runtime folder is not private to this user").arg(m_dir);
        return m_role = irFailed;
    }
    m_lock = std::make_unique<platform::FileLock>(LockPath());
    QString lockError;
    if (!m_lock->lock(0, &lockError)) {
        m_lock.reset();
        // The open itself failing is not another instance holding the lock.
        if (!QFileInfo::exists(LockPath())) {
            if (error)
                *error = lockError;
            return m_role = irFailed;
        }
        return m_role = irSecondary;
    }
    // Holding the lock, any socket file left behind belongs to a dead instance.
    QLocalServer::removeServer(SocketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(SocketPath())) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(SocketPath(), m_server->errorString());
        delete m_server;
        m_server = nullptr;
        // The lock is kept: a second start still sees that the program runs.
        return m_role = irFailed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &TInstance::acceptConnections);
    return m_role = irPrimary;
}

bool TInstance::IsListening(const QString& socketPath, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    const bool up = socket.waitForConnected(timeoutMs);
    socket.abort();
    return up;
}

bool TInstance::BringRunningForward(int timeoutMs) {
    TInstanceReply reply;
    return SendToRunning({QString::fromLatin1(ActivateCommand)}, &reply, timeoutMs) &&
           reply.Code == 0;
}

bool TInstance::SendToRunning(const QStringList& message, TInstanceReply* reply,
                              int timeoutMs) const {
    return Send(SocketPath(), message, reply, timeoutMs);
}

bool TInstance::Send(const QString& socketPath, const QStringList& message, TInstanceReply* reply,
                     int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray payload =
        QJsonDocument(QJsonArray::fromStringList(message)).toJson(QJsonDocument::Compact);
    if (payload.size() > MaxMessageBytes)
        return false;
    QLocalSocket socket;
    // A running instance that has the lock but is not listening yet is starting.
    for (;;) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(
                int(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 1000)))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    socket.write(frame(payload));
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() ||
            !socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    QByteArray buffer;
    QByteArray answerBytes;
    if (!readFrame(socket, deadline, buffer, &answerBytes, MaxMessageBytes))
        return false;
    const QJsonObject object = QJsonDocument::fromJson(answerBytes).object();
    if (!object.contains(QLatin1String("code")))
        return false;
    QByteArray data;
    if (object.value(QLatin1String("data")).toBool() &&
        !readFrame(socket, deadline, buffer, &data, MaxReplyBytes))
        return false;
    if (reply) {
        reply->Code = object.value(QLatin1String("code")).toInt();
        reply->Text = object.value(QLatin1String("text")).toString();
        reply->Data = std::move(data);
    }
    socket.disconnectFromServer();
    return true;
}

void TInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The socket's mode already keeps others out; the kernel's word on the
        // peer holds even if the file's mode was changed behind our back.
        if (!platform::peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(ServerReadTimeoutMs, socket, [socket] {
            if (!socket->property("answered").toBool())
                socket->abort();
        });
        readRequest(socket);
    }
}

void TInstance::readRequest(QLocalSocket* socket) {
    // The bytes wait in the socket's buffer until the whole frame is there.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray header = socket->peek(4);
    const qint64 length = frameLength(header);
    if (length == -1)
        return;
    if (length == -2) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + length)
        return;
    socket->read(4);
    const QByteArray request = socket->read(length);
    socket->setProperty("answered", true);
    const TInstanceReply reply = answer(request);
    QJsonObject object;
    object.insert(QLatin1String("code"), reply.Code);
    object.insert(QLatin1String("text"), reply.Text);
    const bool tooLarge = reply.Data.size() > MaxReplyBytes;
    if (tooLarge) {
        object.insert(QLatin1String("code"), ReplyTooLarge);
        object.insert(QLatin1String("text"), QStringLiteral("the answer is too large to send"));
    } else if (!reply.Data.isEmpty()) {
        object.insert(QLatin1String("data"), true);
    }
    QByteArray payload = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (payload.size() > MaxMessageBytes) {
        object = {};
        object.insert(QLatin1String("code"), ReplyTooLarge);
        object.insert(QLatin1String("text"), QStringLiteral("the answer is too large to send"));
        payload = frame(QJsonDocument(object).toJson(QJsonDocument::Compact));
    } else if (!tooLarge && !reply.Data.isEmpty()) {
        payload = frame(payload) + frame(reply.Data);
    } else {
        payload = frame(payload);
    }
    socket->write(payload);
    QTimer::singleShot(ServerAnswerTimeoutMs, socket, [socket] { socket->abort(); });
    socket->disconnectFromServer();
}

TInstanceReply TInstance::answer(const QByteArray& request) {
    const QJsonDocument document = QJsonDocument::fromJson(request);
    const QJsonArray array = document.array();
    QStringList message;
    for (const QJsonValue& value : array) {
        if (!value.isString())
            return {ReplyBadRequest, QStringLiteral("bad request")};
        message.append(value.toString());
    }
    if (!document.isArray() || message.isEmpty())
        return {ReplyBadRequest, QStringLiteral("bad request")};
    if (message.size() == 1 && message[0] == QLatin1String(ActivateCommand)) {
        Q_EMIT bringForward();
        return {};
    }
    if (!m_handler)
        return {ReplyUnknownCommand, QStringLiteral("unknown command: %1").arg(message[0])};
    return m_handler(message);
}

int AnswerSecondStart(TInstance& instance, const TMessageBoxFunction& messageBox) {
    const TStartupFailure failure = TStartupFailure::AlreadyStarted();
    // The running window comes forward at once and says all the box would: the
    // box waited for the user with a process that nothing else needs.
    if (instance.BringRunningForward()) {
        std::fprintf(
            stderr, "tessaro: %s\n",
            qPrintable(QString(failure.Text).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
        return failure.ExitCode;
    }
    // Nobody answered: the message is all the user gets.
    return ReportStartupFailure(failure, messageBox);
}

} // namespace tessaro
