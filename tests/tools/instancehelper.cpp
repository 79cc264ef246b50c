// Stands in for the program in the single-instance tests: the first copy holds
// the instance and reports on standard output what reaches it; a later copy
// asks it to come forward and ends.
//
//   instancehelper <runtime folder>
//
// Output lines: "primary", "forward" (each time a later start asks),
// "secondary", "failed <reason>". Requests "echo a b" answer "a b"; "quit"
// answers and ends the first copy. A later copy ends with 0 when the first
// answered, 2 when it did not. "bytes MS N" answers, after blocking for MS
// milliseconds (a request waiting for a large collection), N bytes of data.

#include "shell/startup/instance.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace tessaro;

static void say(const QByteArray& line) {
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 64;
    TInstance instance(QString::fromLatin1(InstanceName), QString::fromLocal8Bit(argv[1]));
    QString error;
    switch (instance.Start(&error)) {
    case TInstance::irPrimary:
        break;
    case TInstance::irSecondary:
        say("secondary");
        return instance.BringRunningForward() ? 0 : 2;
    default:
        say("failed " + error.toLocal8Bit());
        return 3;
    }
    QObject::connect(&instance, &TInstance::bringForward, [] { say("forward"); });
    instance.SetMessageHandler([&app](const QStringList& message) -> TInstanceReply {
        if (message[0] == QLatin1String("echo"))
            return {0, message.mid(1).join(QLatin1Char(' '))};
        if (message[0] == QLatin1String("bytes") && message.size() == 3) {
            QThread::msleep(message[1].toULong());
            QByteArray data(message[2].toInt(), '\0');
            for (qsizetype i = 0; i < data.size(); ++i)
                data[i] = char('a' + i % 26);
            return {0, QString(), data};
        }
        if (message[0] == QLatin1String("quit")) {
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
            return {0, QStringLiteral("bye")};
        }
        return {TInstance::ReplyUnknownCommand, QStringLiteral("unknown")};
    });
    say("primary");
    return app.exec();
}
