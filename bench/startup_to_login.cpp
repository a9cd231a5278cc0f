// Start-up time and peak memory: the application from process start to its login window shown (the
// update check answered by a local stand-in service), against an empty Qt Widgets program showing one
// window and against the floor: a program showing one window with a label and a line edit, which pays
// for the first text as the login window must. All run offscreen, interleaved, several times after
// one warm-up each; medians and ratios.
//
// The stand-in service answers on a thread of its own, so that its answer does not wait for this
// program's polling of the two programs' output.
//
//   bench_startup_to_login [runs] [application program, to compare another build]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

struct Sample {
    double milliseconds = 0;
    double peakMegabytes = 0;
};

double peakMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

Sample measure(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
    const QByteArray &shownLine)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray output;
    Sample sample;
    while (clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        process.waitForReadyRead(5);
        output += process.readAll();
        if (output.contains(shownLine)) {
            sample.milliseconds = clock.nsecsElapsed() / 1e6;
            sample.peakMegabytes = peakMegabytes(process.processId());
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
    if (sample.milliseconds == 0)
        std::fprintf(stderr, "%s never showed its window:\n%s\n", qPrintable(program), output.constData());
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    // Answers every request as the service answers the update check: nothing newer.
    QThread serviceThread;
    QTcpServer service;
    service.listen(QHostAddress::LocalHost);
    QObject::connect(&service, &QTcpServer::newConnection, &service, [&] {
        while (QTcpSocket *socket = service.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().isEmpty()) {
                    const QByteArray body = R"({"versionCompare":0,"optional":true})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    service.moveToThread(&serviceThread);
    serviceThread.start();

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(
        QStringLiteral("KELO_SERVER"), QStringLiteral("http://127.0.0.1:%1/").arg(service.serverPort()));
    environment.insert(QStringLiteral("KELO_TELEMETRY_HOST"), QStringLiteral("127.0.0.1:9"));
    environment.insert(QStringLiteral("KELO_REACHABILITY_HOST"), QStringLiteral("127.0.0.1"));

    const QString directory = QCoreApplication::applicationDirPath();
    const QString kelo = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(KELO_DESKTOP_PROGRAM);
    const QString empty = directory + QStringLiteral("/bench_startup_empty_window");

    std::vector<double> keloTimes, emptyTimes, floorTimes, keloMemory, emptyMemory, floorMemory;
    for (int run = -1; run < runs; ++run) {
        const Sample k = measure(kelo, {}, environment, "Login window shown");
        const Sample e = measure(empty, {}, environment, "Window shown");
        const Sample f = measure(empty, { QStringLiteral("label") }, environment, "Window shown");
        if (run < 0)
            continue; // warm-up: caches filled, settings file made
        keloTimes.push_back(k.milliseconds);
        keloMemory.push_back(k.peakMegabytes);
        emptyTimes.push_back(e.milliseconds);
        emptyMemory.push_back(e.peakMegabytes);
        floorTimes.push_back(f.milliseconds);
        floorMemory.push_back(f.peakMegabytes);
    }
    const double kt = median(keloTimes), et = median(emptyTimes), ft = median(floorTimes),
                 km = median(keloMemory), em = median(emptyMemory), fm = median(floorMemory);
    // The server and its connections are the service thread's to close.
    QMetaObject::invokeMethod(
        &service,
        [&service] {
            service.close();
            qDeleteAll(service.findChildren<QTcpSocket *>());
        },
        Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    std::printf("runs: %d (interleaved, after one warm-up each)\n", runs);
    std::printf(
        "start to window shown: application %.1f ms, empty program %.1f ms, ratio %.2f (goal <= 1.5)\n", kt,
        et, et > 0 ? kt / et : 0);
    std::printf(
        "peak memory then:      application %.1f MB, empty program %.1f MB, ratio %.2f (goal <= 80 MB)\n", km,
        em, em > 0 ? km / em : 0);
    std::printf("floor (label and line edit): %.1f ms (%.2f x empty), %.1f MB; application / floor %.2f\n",
        ft, et > 0 ? ft / et : 0, fm, ft > 0 ? kt / ft : 0);
    return 0;
}
