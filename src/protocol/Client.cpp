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
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(host, port);
    if (!s->waitForConnected(timeoutMs))
        throw ConnectionError(QStringLiteral("cannot connect to server %1:%2: %3").arg(host).arg(port).arg(s->errorString()));
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket = std::move(s);
}

void Client::disconnect() {
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
}

bool Client::isConnected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

Answer Client::call(const QString& op, const QVariantList& args, int timeoutMs) {
    if (!isConnected()) throw ConnectionError(QStringLiteral("not connected to the server"));
    Request q;
    q.id = m_nextId++;
    q.op = op;
    q.args = args;
    if (!writeAll(*m_socket, frame(encodeRequest(q)), timeoutMs)) {
        const QString why = m_socket->errorString();
        disconnect();
        throw ConnectionError(QStringLiteral("connection to the server lost: %1").arg(why));
    }
    QByteArray payload;
    QString err;
    const ReadStatus st = readFrame(*m_socket, &payload, kMaxAnswerFrame, timeoutMs, &err);
    if (st != ReadStatus::Ok) {
        disconnect();
        throw ConnectionError(QStringLiteral("connection to the server lost: %1").arg(err));
    }
    Answer a;
    if (!decodeAnswer(payload, &a, &err)) {
        disconnect();
        throw ConnectionError(QStringLiteral("malformed answer from the server: %1").arg(err));
    }
    // An error with id 0 concerns the connection, not one request (the server is full, say):
    // it answers this call; the server closes the connection after it.
    if (a.id != q.id && !(a.id == 0 && !a.ok)) {
        disconnect();
        throw ConnectionError(QStringLiteral("answer out of order from the server"));
    }
    return a;
}

}  // namespace arap::protocol
