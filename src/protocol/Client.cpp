#include "protocol/Client.h"

namespace arap::protocol {

Client::Client() = default;
Client::~Client() { disconnect(); }

void Client::connectTo(const QString& hostPort, int timeoutMs) {
    disconnect();
    QString host;
    quint16 port = kDefaultPort;
    if (!parseHostPort(hostPort, &host, &port))
        throw ConnectionError(QStringLiteral("bad server address \"%1\"").arg(hostPort));
    auto s = std::make_unique<FrameSocket>();
    QString why;
    if (!s->connectTo(host, port, timeoutMs, &why))
        throw ConnectionError(QStringLiteral("cannot connect to server %1:%2: %3").arg(host).arg(port).arg(why));
    m_socket = std::move(s);
}

void Client::disconnect() {
    m_socket.reset();
}

// A connection the server has closed (idle transaction, shutdown) is not connected, even before a
// call finds out.
bool Client::isConnected() const { return m_socket && m_socket->isOpen() && !m_socket->peerClosed(); }

Answer Client::call(const QString& op, const QVariantList& args, int timeoutMs) { return call(op, args, timeoutMs, nullptr); }

Answer Client::call(const QString& op, const QVariantList& args, int timeoutMs, RowSink* rows) {
    // A server that closed after an answer of its own (busy, say) may still have left that answer
    // to read: only a connection never made or already dropped refuses the call here.
    if (!m_socket || !m_socket->isOpen()) throw ConnectionError(QStringLiteral("not connected to the server"));
    Request q;
    q.id = m_nextId++;
    q.op = op;
    q.args = args;
    QString err;
    if (!m_socket->writeFrame(encodeRequest(q), timeoutMs, &err)) {
        disconnect();
        throw ConnectionError(QStringLiteral("connection to the server lost: %1").arg(err));
    }
    QByteArray payload;
    const ReadStatus st = m_socket->readFrame(&payload, kMaxAnswerFrame, timeoutMs, &err);
    if (st != ReadStatus::Ok) {
        disconnect();
        throw ConnectionError(QStringLiteral("connection to the server lost: %1").arg(err));
    }
    Answer a;
    PacketReader reader;
    reader.setSink(rows);
    if (!decodeAnswer(payload, &a, &err, &reader)) {
        disconnect();
        throw ConnectionError(QStringLiteral("malformed answer from the server: %1").arg(err));
    }
    // An error with id 0 concerns the connection, not one request (the server is full, say):
    // it answers this call; the server closes the connection after it.
    if (a.id != q.id && !(a.id == 0 && !a.ok)) {
        disconnect();
        throw ConnectionError(QStringLiteral("answer out of order from the server"));
    }
    // The rest of a long packet: each frame decoded while the server produces the next.
    while (a.more) {
        if (m_socket->readFrame(&payload, kMaxAnswerFrame, timeoutMs, &err) != ReadStatus::Ok) {
            disconnect();
            throw ConnectionError(QStringLiteral("connection to the server lost: %1").arg(err));
        }
        if (!decodeMoreRows(payload, &a, reader, &err)) {
            disconnect();
            throw ConnectionError(QStringLiteral("malformed answer from the server: %1").arg(err));
        }
    }
    return a;
}

}  // namespace arap::protocol
