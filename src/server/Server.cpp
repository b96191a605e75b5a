#include "server/Server.h"

#include "server/Session.h"
#include "server/postgres/PgBackend.h"
#include "server/postgres/PgWriter.h"
#include "server/sqlite/SqliteBackend.h"
#include "server/sqlite/SqliteWriter.h"

#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace arap::server {

bool ServerOptions::peerAllowed(const QHostAddress& peer) const {
    if (allowAnyPeer || peer.isLoopback()) return true;
    QHostAddress p = peer;
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    if (v4) p = QHostAddress(ip4);  // an IPv4 peer seen through an IPv6 socket
    for (const auto& net : allowedNetworks)
        if (p.isInSubnet(net)) return true;
    return false;
}

Server::Server(ServerOptions opts, QObject* parent) : QTcpServer(parent), m_opts(std::move(opts)) {}

Server::~Server() { stop(); }

bool Server::start(QString* error) {
    // The translator consults the schema for the declared type of each column it meets.
    std::shared_ptr<DbConnection> probe;
    try {
        if (!m_opts.pgConnInfo.isEmpty()) {
            probe = PgDatabase::connect(m_opts.pgConnInfo);
        } else {
            const QString warning = SqliteDatabase::upgrade(m_opts.dbPath);
            if (!warning.isEmpty()) qWarning().noquote() << "arap-server:" << warning;
            probe = SqliteDatabase::connect(m_opts.dbPath);
        }
    } catch (const DbError& e) {
        *error = e.text();
        return false;
    }
    m_translator = std::make_unique<tsql::Translator>(
        [probe](const QString& table, const QString& column) { return tsql::columnTypeOf(probe->columnDecl(table, column)); },
        m_opts.pgConnInfo.isEmpty() ? sqliteWriter() : tsql::postgresWriter(), m_opts.translationCacheBytes,
        [probe](const QString& table) { return probe->tableColumns(table); });
    probe->isTextColumn(QString());  // load the catalogue now, before sessions share the probe
    if (!m_opts.dataFileDir.isEmpty()) pruneDataFiles(m_opts.dataFileDir, m_opts.dataFileDays);
    if (!listen(m_opts.address, m_opts.port)) {
        *error = errorString();
        return false;
    }
    return true;
}

void Server::incomingConnection(qintptr fd) {
    reap();
    if (m_stopping.load()) {
        QTcpSocket s;
        s.setSocketDescriptor(fd);
        s.abort();
        return;
    }
    if (m_live.load() >= m_opts.maxSessions) {
        refuse(fd);
        return;
    }
    const quint64 id = m_nextSession++;
    ++m_live;
    QThread* t = QThread::create([this, fd, id] {
        Session s(id, m_opts, *m_translator, m_stopping);
        s.run(fd);
        --m_live;
    });
    t->setObjectName(QStringLiteral("session-%1").arg(id));
    QMutexLocker lock(&m_mutex);
    m_threads.push_back(t);
    t->start();
}

// A connection beyond --max-sessions: an error answer the client reads as the answer to its
// first request, then the connection closes. Handled on the listener's event loop, so a flood of
// connections costs no threads; past a few dozen waiting refusals, new ones are cut at once.
void Server::refuse(qintptr fd) {
    auto* s = new QTcpSocket(this);
    if (!s->setSocketDescriptor(fd)) {
        delete s;
        return;
    }
    const QString peer = s->peerAddress().toString();
    if (m_refusing >= 32) {
        s->abort();
        s->deleteLater();
        return;
    }
    ++m_refusing;
    qWarning("refused a connection from %s: %d sessions are open (--max-sessions)", qPrintable(peer), m_opts.maxSessions);
    protocol::Answer a;
    a.error = QStringLiteral("the server is busy: all %1 sessions are in use; try again later").arg(m_opts.maxSessions);
    s->write(protocol::frame(protocol::encodeAnswer(a)));
    // Close once the client's first request is in (read and dropped): closing with unread data
    // would reset the connection, and the client could lose the answer.
    connect(s, &QTcpSocket::readyRead, s, [s] {
        s->readAll();
        s->disconnectFromHost();
    });
    auto done = [this, s] {
        if (s->property("done").toBool()) return;
        s->setProperty("done", true);
        --m_refusing;
        s->abort();
        s->deleteLater();
    };
    connect(s, &QTcpSocket::disconnected, this, done);
    QTimer::singleShot(2000, s, done);
}

void Server::reap() {
    QMutexLocker lock(&m_mutex);
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if ((*it)->isFinished()) {
            (*it)->wait();
            delete *it;
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

int Server::sessionCount() const { return m_live.load(); }

void Server::stop() {
    m_stopping = true;
    close();
    std::vector<QThread*> threads;
    {
        QMutexLocker lock(&m_mutex);
        threads.swap(m_threads);
    }
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
}

}  // namespace arap::server
