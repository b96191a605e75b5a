#pragma once
// One client connection: reads request frames, runs them on its own database connection, answers.

#include "protocol/Protocol.h"
#include "server/Executor.h"
#include "server/Server.h"

#include <QHostAddress>
#include <atomic>

namespace arap::server {

class Session {
public:
    Session(quint64 id, const ServerOptions& opts, const tsql::Translator& tr, const std::atomic<bool>& stopping)
        : m_id(id), m_opts(opts), m_tr(tr), m_stopping(stopping) {}
    void run(qintptr fd);

    // Handles one decoded request and answers with the encoded answer (without the frame prefix).
    // Inside run(), the leading frames of a long packet are sent from here; the last one is answered.
    QByteArray handle(const protocol::Request& req);
    void attach(DbConnection* db) { m_db = db; }

private:
    QByteArray answerError(quint64 id, const QString& text, bool withOut);
    QByteArray answerPacket(const protocol::Request& req, const std::function<void(RowSink*)>& produce);
    QByteArray makeDataFile(const protocol::Request& req);

    quint64 m_id;
    const ServerOptions& m_opts;
    const tsql::Translator& m_tr;
    const std::atomic<bool>& m_stopping;
    DbConnection* m_db = nullptr;
    std::function<void(const QByteArray&)> m_sendFrame;  // while run() serves a connection
};

// Removes the data-exchange files (*.json) under dir last written more than `days` days ago;
// days <= 0 keeps every file. Answers how many were removed.
int pruneDataFiles(const QString& dir, int days);

}  // namespace arap::server
