// arap-server: the application server the library talks to.

#include "protocol/Protocol.h"
#include "server/Server.h"
#include "server/postgres/PgBackend.h"
#include "server/sqlite/SqliteBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The two ends of a local socket pair that carries signals into the event loop: the handler writes
// to [0] and the notifier reads [1]. Both stay -1 until socketpair() below, which runs before any
// handler is installed.
int g_signalFd[2] = {-1, -1};
// Does nothing but write one byte, because write() may be called from a signal handler and Qt
// calls may not. The stopping itself happens later, in the notifier's slot on the main thread.
void onSignal(int) {
    char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalFd[0], &c, 1);
}
}  // namespace

// Checks every option into ServerOptions. A usage error exits with 2 and a failure at run time
// with 1. It creates the company database when it is missing, or only migrates and exits, then
// serves until SIGTERM or SIGINT.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("arap-server"));
    // Each log line gets a timestamp, and warnings and criticals get a prefix, so the server's own
    // log reads without Qt's default decoration.
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss} %{if-warning}warning: %{endif}%{if-critical}error: %{endif}%{message}"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Application server for the receivables, payables and storage module."));
    p.addHelpOption();
    QCommandLineOption dbOpt(QStringLiteral("db"),
                             QStringLiteral("Company database file (created when missing), or a PostgreSQL database: "
                                            "postgresql://user@host/dbname or \"host=... dbname=...\" (schema created when missing)."),
                             QStringLiteral("FILE|CONNINFO"));
    QCommandLineOption migrateOpt(QStringLiteral("migrate-from"),
                                  QStringLiteral("Copy this company database file into the empty PostgreSQL database given by --db, then exit."),
                                  QStringLiteral("FILE"));
    QCommandLineOption listenOpt(QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1:211)."),
                                 QStringLiteral("HOST[:PORT]"), QStringLiteral("127.0.0.1:211"));
    QCommandLineOption demoOpt(QStringLiteral("demo"), QStringLiteral("Add the demo companies when creating the database."));
    QCommandLineOption dataOpt(QStringLiteral("datafiles"), QStringLiteral("Folder for data-exchange files (default: beside the database)."),
                               QStringLiteral("DIR"));
    QCommandLineOption busyOpt(QStringLiteral("busy-timeout"), QStringLiteral("Milliseconds a writer waits for another session (default 15000)."),
                               QStringLiteral("MS"), QStringLiteral("15000"));
    QCommandLineOption portFileOpt(QStringLiteral("port-file"), QStringLiteral("Write the bound port to this file once listening."),
                                   QStringLiteral("FILE"));
    QCommandLineOption allowOpt(QStringLiteral("allow"),
                                QStringLiteral("A network whose workstations may connect, e.g. 192.168.1.0/24 (repeatable; "
                                               "\"any\" allows every address). Without it only this computer may connect."),
                                QStringLiteral("NETWORK"));
    QCommandLineOption cacheOpt(QStringLiteral("translation-cache"),
                                QStringLiteral("Kilobytes of statement translations kept for reuse (default 8192)."),
                                QStringLiteral("KB"), QStringLiteral("8192"));
    QCommandLineOption idleOpt(QStringLiteral("idle-transaction"),
                               QStringLiteral("Seconds a session may stay idle inside a transaction before it is rolled back "
                                              "and closed (default 300; 0: no limit)."),
                               QStringLiteral("SECONDS"), QStringLiteral("300"));
    QCommandLineOption maxSessionsOpt(QStringLiteral("max-sessions"),
                                      QStringLiteral("Connections served at once; one more gets an error answer (default 64)."),
                                      QStringLiteral("N"), QStringLiteral("64"));
    QCommandLineOption maxAnswerOpt(QStringLiteral("max-answer-mb"),
                                    QStringLiteral("Largest answer in MiB; a bigger result fails with an error (default 128)."),
                                    QStringLiteral("MIB"), QStringLiteral("128"));
    QCommandLineOption stmtOpt(QStringLiteral("statement-timeout"),
                               QStringLiteral("Seconds a statement may run before it is stopped with an error (default 300; 0: no limit)."),
                               QStringLiteral("SECONDS"), QStringLiteral("300"));
    QCommandLineOption keepOpt(QStringLiteral("datafile-days"),
                               QStringLiteral("Days data-exchange files are kept; older ones are removed (default 30; 0: kept for ever)."),
                               QStringLiteral("DAYS"), QStringLiteral("30"));
    p.addOptions({dbOpt, listenOpt, demoOpt, dataOpt, busyOpt, portFileOpt, allowOpt, idleOpt, maxSessionsOpt, maxAnswerOpt,
                  stmtOpt, keepOpt, cacheOpt, migrateOpt});
    p.process(app);

    if (!p.isSet(dbOpt)) {
        fprintf(stderr, "arap-server: --db FILE is required\n");
        return 2;
    }
    arap::server::ServerOptions opts;
    // A PostgreSQL URL prefix or a leading "key=" conninfo picks PostgreSQL; anything else is a
    // file path. The path is made absolute so the default data folder and the log name the same
    // file whatever the working folder.
    const bool postgres = arap::server::PgDatabase::isConnInfo(p.value(dbOpt));
    if (postgres) opts.pgConnInfo = p.value(dbOpt);
    else opts.dbPath = QFileInfo(p.value(dbOpt)).absoluteFilePath();
    // Migration runs before the listen and limit options are checked and exits without starting
    // the server. The copy runs inside one transaction that is rolled back on failure, which is
    // why the error says nothing was copied.
    if (p.isSet(migrateOpt)) {
        if (!postgres) {
            fprintf(stderr, "arap-server: --migrate-from needs a PostgreSQL database in --db\n");
            return 2;
        }
        try {
            const auto report = arap::server::PgDatabase::migrateFrom(QFileInfo(p.value(migrateOpt)).absoluteFilePath(), opts.pgConnInfo);
            qInfo("copied %s into the PostgreSQL database: %s", qPrintable(p.value(migrateOpt)), qPrintable(report.text()));
            return 0;
        } catch (const arap::server::DbError& e) {
            qCritical("migration failed, nothing was copied: %s", e.what());
            return 1;
        }
    }
    QString host;
    quint16 port = arap::protocol::kDefaultPort;
    if (!arap::protocol::parseHostPort(p.value(listenOpt), &host, &port, true)) {
        fprintf(stderr, "arap-server: bad --listen address \"%s\"\n", qPrintable(p.value(listenOpt)));
        return 2;
    }
    // QHostAddress parses only numeric addresses, so "localhost" is mapped by hand; any other host
    // name gives a null address and is refused just below.
    if (host == QLatin1String("localhost")) host = QStringLiteral("127.0.0.1");
    opts.address = QHostAddress(host);
    if (opts.address.isNull()) {
        fprintf(stderr, "arap-server: --listen needs an IP address, not \"%s\"\n", qPrintable(host));
        return 2;
    }
    opts.port = port;
    bool ok = false;
    opts.busyTimeoutMs = p.value(busyOpt).toInt(&ok);
    if (!ok || opts.busyTimeoutMs < 0) {
        fprintf(stderr, "arap-server: bad --busy-timeout\n");
        return 2;
    }
    // A whole number of seconds (or other unit) within [0, max]; false otherwise.
    auto count = [&](const QCommandLineOption& o, qint64 max, qint64* out) {
        bool good = false;
        const qint64 v = p.value(o).trimmed().toLongLong(&good);
        if (!good || v < 0 || v > max) {
            fprintf(stderr, "arap-server: bad --%s \"%s\" (a whole number from 0 to %lld)\n", qPrintable(o.names().first()),
                    qPrintable(p.value(o)), max);
            return false;
        }
        *out = v;
        return true;
    };
    qint64 n = 0;
    // The upper bound is 86400 seconds, and 86400 * 1000 = 86,400,000 ms still fits in an int. A
    // value of 0 gives 0 ms, which the option text calls no limit.
    if (!count(idleOpt, 24 * 3600, &n)) return 2;
    opts.idleTransactionMs = int(n * 1000);
    if (!count(maxSessionsOpt, 10000, &n)) return 2;
    if (n < 1) {
        fprintf(stderr, "arap-server: --max-sessions must be at least 1\n");
        return 2;
    }
    opts.maxSessions = int(n);
    // The bound is the protocol's frame limit in whole MiB less one, so any accepted answer stays
    // below that limit. Then n << 20 converts to bytes, e.g. 128 gives 134,217,728.
    if (!count(maxAnswerOpt, arap::protocol::kMaxAnswerFrame / (1024 * 1024) - 1, &n)) return 2;
    if (n < 1) {
        fprintf(stderr, "arap-server: --max-answer-mb must be at least 1\n");
        return 2;
    }
    opts.maxAnswerBytes = n << 20;
    if (!count(stmtOpt, 24 * 3600, &n)) return 2;
    opts.statementTimeoutMs = int(n * 1000);
    if (!count(keepOpt, 36500, &n)) return 2;
    opts.dataFileDays = int(n);
    const qlonglong cacheKb = p.value(cacheOpt).toLongLong(&ok);
    if (!ok || cacheKb < 0) {
        fprintf(stderr, "arap-server: bad --translation-cache\n");
        return 2;
    }
    // The default of 8192 KB gives 8,388,608 bytes.
    opts.translationCacheBytes = std::size_t(cacheKb) * 1024;
    for (const QString& net : p.values(allowOpt)) {
        // "any" is matched in any letter case; it only sets allowAnyPeer and adds no network.
        if (net.compare(QLatin1String("any"), Qt::CaseInsensitive) == 0) {
            opts.allowAnyPeer = true;
            continue;
        }
        const auto subnet = QHostAddress::parseSubnet(net.contains(QLatin1Char('/')) ? net : net + QStringLiteral("/32"));
        if (subnet.first.isNull()) {
            fprintf(stderr, "arap-server: bad --allow network \"%s\"\n", qPrintable(net));
            return 2;
        }
        opts.allowedNetworks.append(subnet);
    }
    // Without --datafiles the folder sits beside the database file. PostgreSQL has no file, so the
    // current working folder is used instead.
    opts.dataFileDir = p.isSet(dataOpt) ? QFileInfo(p.value(dataOpt)).absoluteFilePath()
                       : postgres        ? QDir::currentPath() + QStringLiteral("/datafiles")
                                         : QFileInfo(opts.dbPath).absolutePath() + QStringLiteral("/datafiles");

    // PostgreSQL counts as existing when sys_company is present. SQLite counts as existing when
    // the file is there, whatever it holds.
    if (postgres) {
        try {
            if (!arap::server::PgDatabase::hasSchema(opts.pgConnInfo)) {
                arap::server::PgDatabase::create(opts.pgConnInfo, p.isSet(demoOpt));
                qInfo("created the company database on PostgreSQL%s", p.isSet(demoOpt) ? " with the demo companies" : "");
            }
        } catch (const arap::server::DbError& e) {
            qCritical("cannot create the company database on PostgreSQL: %s", e.what());
            return 1;
        }
    } else if (!QFileInfo::exists(opts.dbPath)) {
        try {
            arap::server::SqliteDatabase::create(opts.dbPath, p.isSet(demoOpt));
            qInfo("created database %s%s", qPrintable(opts.dbPath), p.isSet(demoOpt) ? " with the demo companies" : "");
        } catch (const arap::server::DbError& e) {
            qCritical("cannot create database %s: %s", qPrintable(opts.dbPath), e.what());
            return 1;
        }
    }

    // The pair is made before sigaction() so the handler never writes to descriptor -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0) {
        qCritical("cannot set up signal handling");
        return 1;
    }
    // Server is built before the connect, because the slot captures it by reference; both live
    // until main returns.
    QSocketNotifier sn(g_signalFd[1], QSocketNotifier::Read);
    arap::server::Server server(opts);
    // Runs on the main thread. It drains the byte so the notifier does not fire again for the same
    // signal, stops the sessions, then ends app.exec().
    QObject::connect(&sn, &QSocketNotifier::activated, &app, [&] {
        char c;
        [[maybe_unused]] auto n = ::read(g_signalFd[1], &c, 1);
        qInfo("stopping: ending sessions and rolling back open transactions");
        server.stop();
        app.quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // With SA_RESTART, system calls interrupted by the signal resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Without this, writing to a socket whose client has gone would kill the process; ignored, the
    // write fails with an error instead.
    signal(SIGPIPE, SIG_IGN);

    QString err;
    // On failure, start() fills err, and the server exits with 1 before entering the event loop.
    if (!server.start(&err)) {
        qCritical("cannot start: %s", qPrintable(err));
        return 1;
    }
    // boundPort() is the port the socket actually holds, and the port file below reports the same
    // number.
    qInfo("listening on %s:%u, database %s", qPrintable(opts.address.toString()), unsigned(server.boundPort()),
          postgres ? "on PostgreSQL" : qPrintable(opts.dbPath));
    // Written only after start() succeeded, so a script that waits for the file can connect as
    // soon as it reads the port.
    if (p.isSet(portFileOpt)) {
        QFile f(p.value(portFileOpt));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(QByteArray::number(server.boundPort()) + '\n');
    }
    // Returns once the signal slot calls app.quit().
    const int rc = app.exec();
    qInfo("stopped");
    return rc;
}
