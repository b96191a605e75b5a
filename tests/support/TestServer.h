#pragma once
// An in-process arap-server on an ephemeral loopback port with a fresh database, for tests.

#include "protocol/Client.h"
#include "server/Server.h"
#include "server/sqlite/SqliteBackend.h"
#include "support/PgTestDatabase.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <functional>
#include <future>

namespace arap::testing {

// Which database a test server keeps: the one the test run chose (PostgreSQL when ARAP_TEST_PG
// is set, else the embedded one), or one named.
enum class TestBackend { Chosen, Sqlite, Postgres };

class TestServer {
public:
    explicit TestServer(bool demo = false, int busyTimeoutMs = 3000,
                        const std::function<void(server::ServerOptions&)>& tune = {})
        : TestServer(TestBackend::Chosen, demo, busyTimeoutMs, tune) {}
    TestServer(TestBackend backend, bool demo, int busyTimeoutMs = 3000,
               const std::function<void(server::ServerOptions&)>& tune = {}) {
        server::ServerOptions o;
        if (backend == TestBackend::Postgres || (backend == TestBackend::Chosen && pgTestMode())) {
            // The PostgreSQL leg: the same server on a fresh PostgreSQL database.
            m_pg = std::make_unique<PgTestDatabase>(demo);
            o.pgConnInfo = m_pg->connInfo();
        } else {
            m_path = m_dir.filePath(QStringLiteral("company.db"));
            server::SqliteDatabase::create(m_path, demo);
            o.dbPath = m_path;
        }
        o.dataFileDir = m_dir.filePath(QStringLiteral("datafiles"));
        o.port = 0;
        o.busyTimeoutMs = busyTimeoutMs;
        o.frameTimeoutMs = 2000;
        if (tune) tune(o);
        std::promise<quint16> ready;
        auto portFuture = ready.get_future();
        m_thread = QThread::create([this, o, &ready] {
            server::Server s(o);
            QString err;
            if (!s.start(&err)) {
                qWarning("test server: %s", qPrintable(err));
                ready.set_value(0);
                return;
            }
            m_server = &s;
            ready.set_value(s.boundPort());
            QEventLoop loop;
            loop.exec();  // until stop() quits the thread's event loops
            s.stop();
            m_server = nullptr;
        });
        m_thread->start();
        m_port = portFuture.get();
    }
    ~TestServer() { stop(); }

    void stop() {
        if (!m_thread) return;
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString dbPath() const { return m_path; }
    QString dataFileDir() const { return m_dir.filePath(QStringLiteral("datafiles")); }
    int sessionCount() const { return m_server ? m_server->sessionCount() : 0; }

    std::unique_ptr<protocol::Client> connect() const {
        auto c = std::make_unique<protocol::Client>();
        c->connectTo(address());
        return c;
    }
    // A direct connection to the database file, bypassing the server (to check what was stored).
    std::unique_ptr<server::DbConnection> direct() const {
        if (m_pg) return server::PgDatabase::connect(m_pg->connInfo());
        return server::SqliteDatabase::connect(m_path);
    }
    // The PostgreSQL database behind the server (empty on the embedded database).
    QString pgConnInfo() const { return m_pg ? m_pg->connInfo() : QString(); }

private:
    std::unique_ptr<PgTestDatabase> m_pg;  // declared first: dropped after the server has stopped
    QTemporaryDir m_dir;
    QString m_path;
    QThread* m_thread = nullptr;
    server::Server* m_server = nullptr;
    quint16 m_port = 0;
};

// Runs an operation and fails the test when the server refuses it.
inline protocol::Answer mustCall(protocol::Client& c, const QString& op, const QVariantList& args = {}) {
    protocol::Answer a = c.call(op, args);
    if (!a.ok) qWarning("%s failed: %s", qPrintable(op), qPrintable(a.error));
    return a;
}

inline ResultSet query(protocol::Client& c, const QString& sql) {
    protocol::Answer a = c.call(QStringLiteral("OpenQuery"), {0, sql, QString()});
    if (!a.ok) qWarning("OpenQuery failed: %s\n  %s", qPrintable(a.error), qPrintable(sql));
    return a.packet.value_or(ResultSet());
}

inline bool exec(protocol::Client& c, const QString& sql, QString* error = nullptr) {
    protocol::Answer a = c.call(QStringLiteral("ExecQuery"), {0, sql, QString()});
    if (error) *error = a.error;
    return a.ok && a.result.toLongLong() != 0;
}

}  // namespace arap::testing
