#pragma once
// arap-server's listener and sessions: one thread, one database connection per client connection.

#include "server/tsql/Translator.h"

#include <QHostAddress>
#include <QMutex>
#include <QString>
#include <QTcpServer>
#include <atomic>
#include <memory>
#include <vector>

class QThread;

namespace arap::server {

struct ServerOptions {
    QString dbPath;
    // A PostgreSQL connection string (URI or key=value); when set it is the company database and dbPath is unused.
    QString pgConnInfo;
    QString dataFileDir;          // where MakeDataFile writes data-exchange files
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 211;           // 0: any free port (tests)
    int busyTimeoutMs = 15000;    // how long a writer waits for another session's transaction
    int frameTimeoutMs = 30000;   // a started request frame must arrive completely within this
    // A session idle this long inside a transaction is rolled back and closed (0: never).
    // Clients never wait for a person inside a transaction, so a long pause means a dead workstation.
    int idleTransactionMs = 300000;
    int maxSessions = 64;              // connections beyond this get an error answer and are closed
    qint64 maxAnswerBytes = 128ll << 20;  // an answer growing past this fails with an error
    int statementTimeoutMs = 300000;   // a statement running longer is stopped (0: no limit)
    int dataFileDays = 30;             // data-exchange files older than this are removed (0: kept)
    // Bytes of statement translations kept for reuse (default 8 MiB).
    std::size_t translationCacheBytes = tsql::Translator::kDefaultCacheBytes;
    // Networks whose workstations may connect; loopback always may. Empty: loopback only.
    QList<QPair<QHostAddress, int>> allowedNetworks;
    bool allowAnyPeer = false;

    bool peerAllowed(const QHostAddress& peer) const;
};

class Server : public QTcpServer {
    Q_OBJECT
public:
    explicit Server(ServerOptions opts, QObject* parent = nullptr);
    ~Server() override;

    bool start(QString* error);
    // Stops listening, ends every session (rolling back open transactions) and waits for them.
    void stop();
    quint16 boundPort() const { return serverPort(); }
    int sessionCount() const;

protected:
    void incomingConnection(qintptr fd) override;

private:
    void reap();
    void refuse(qintptr fd);
    ServerOptions m_opts;
    int m_refusing = 0;  // refused connections still closing (listener thread only)
    std::unique_ptr<tsql::Translator> m_translator;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_live{0};
    std::atomic<quint64> m_nextSession{1};
    mutable QMutex m_mutex;
    std::vector<QThread*> m_threads;
};

}  // namespace arap::server
