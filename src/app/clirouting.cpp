#include "clirouting.h"

#include "shell/startup/collectioncommands.h"
#include "shell/startup/instance.h"

#include <cstdio>

namespace tessaro::cli {

namespace {
// A request may wait for the program to finish reading a large collection.
constexpr int RouteTimeoutMs = 60000;
} // namespace

QString ProgramSocket() {
    return TInstance::DefaultRuntimeDir() + QLatin1Char('/') + QLatin1String(InstanceName);
}

bool ProgramRuns() {
    return TInstance::IsListening(ProgramSocket());
}

std::optional<int> RouteToProgram(const QStringList& message, QString* output, QByteArray* data) {
    const QString socket = ProgramSocket();
    if (!TInstance::IsListening(socket))
        return std::nullopt;
    TInstanceReply reply;
    QString error;
    int code = ecOk;
    if (!TInstance::Send(socket, message, &reply, RouteTimeoutMs)) {
        code = ecStoreError;
        error = QStringLiteral("the running program did not answer");
    } else if (reply.Code != ecOk) {
        // The reply is another process's word: only the tool's own codes pass.
        code = reply.Code >= ecUsage && reply.Code <= ecHotKeyRefused ? reply.Code : ecStoreError;
        error = reply.Text;
    }
    if (code != ecOk) {
        std::fprintf(stderr, "tessaro-cli: %s\n", qPrintable(error));
        return code;
    }
    if (output)
        *output = reply.Text;
    if (data)
        *data = std::move(reply.Data);
    return ecOk;
}

} // namespace tessaro::cli
