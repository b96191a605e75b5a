#pragma once
// Frames over a connected TCP socket's descriptor, without an event loop or a second buffer in
// between: a frame goes out in one send (length prefix and payload together) and comes in with
// one receive for the prefix and as few as possible for the payload. One request is in flight at
// a time on a connection, so a blocking wait for the next frame is all either side needs.
//
//   FrameSocket s(fd);                       // takes the descriptor; closes it when destroyed
//   s.writeFrame(encodeRequest(q), 60000, &err);
//   s.readFrame(&payload, kMaxAnswerFrame, 60000, &err);   // ReadStatus::Ok, Timeout, Closed ...

#include "protocol/Protocol.h"

#include <QByteArray>
#include <QString>

namespace arap::protocol {

class FrameSocket {
public:
    FrameSocket() = default;
    explicit FrameSocket(int fd) : m_fd(fd) {}
    ~FrameSocket() { close(); }
    FrameSocket(const FrameSocket&) = delete;
    FrameSocket& operator=(const FrameSocket&) = delete;

    // Connects to host:port (a name or an address) within timeoutMs; false with *error set.
    bool connectTo(const QString& host, quint16 port, int timeoutMs, QString* error);
    void close();
    int descriptor() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Whether the peer has closed or reset the connection (the socket stays open until close()).
    bool peerClosed() const;

    // Waits up to timeoutMs for bytes to read (or the peer closing). False on timeout.
    bool waitReadable(int timeoutMs) const;
    // Reads one frame. The payload grows with the bytes that arrive, not with the length a header
    // announces. Timeout only when no byte of the frame arrived; a frame cut short is Closed.
    ReadStatus readFrame(QByteArray* payload, quint32 maxSize, int timeoutMs, QString* error);
    // Writes one frame (the length prefix, then the payload) within timeoutMs.
    bool writeFrame(const QByteArray& payload, int timeoutMs, QString* error);

    // Socket options both ends use: no Nagle delay (answers go out at once).
    static void setNoDelay(int fd);

private:
    int m_fd = -1;
};

}  // namespace arap::protocol
