#pragma once
// Blocking client connection to arap-server: one request in flight, answers in order.

#include "protocol/FrameSocket.h"
#include "protocol/Protocol.h"

#include <QString>
#include <memory>
#include <stdexcept>

namespace arap::protocol {

// The connection itself failed (unreachable, dropped, malformed answer); the session is gone.
class ConnectionError : public std::runtime_error {
public:
    explicit ConnectionError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

class Client {
public:
    Client();
    ~Client();

    // "host[:port]"; throws ConnectionError when the server cannot be reached.
    void connectTo(const QString& hostPort, int timeoutMs = 10000);
    void disconnect();
    bool isConnected() const;

    // Sends one operation and waits for its answer. A failed operation comes back with ok=false;
    // only transport failures throw (ConnectionError), after which the client is disconnected.
    static constexpr int kCallTimeoutMs = 600000;
    Answer call(const QString& op, const QVariantList& args = {}, int timeoutMs = kCallTimeoutMs);
    // The same, with the rows of the answer's packet handed to `rows` as each frame is decoded
    // instead of gathered in the answer (whose packet then holds the columns alone). The sink may
    // have taken rows of an answer that then fails (ok false): the caller drops them.
    Answer call(const QString& op, const QVariantList& args, int timeoutMs, RowSink* rows);

private:
    std::unique_ptr<FrameSocket> m_socket;
    quint64 m_nextId = 1;
};

}  // namespace arap::protocol
