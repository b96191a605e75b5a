#pragma once
// Frames over a connected TCP socket's descriptor, without an event loop in between: a frame goes
// out in one send (length prefix and payload together) and a small one comes in with one blocking
// receive (prefix and payload together), so a round trip costs each side one send and one
// receive when the answer is ready. One request is in flight at a time on a connection, so a
// blocking wait for the next frame is all either side needs.
//
// The descriptor is kept blocking for receives (their wait is the socket's receive timeout, set
// only when it changes); sends never block, and the deadlines are kept with poll() only when a
// receive or a send has to wait past its first try. A receive may take bytes of the frame after
// the one asked for; they are kept for the next read, never lost.
//
//   FrameSocket s(fd);                       // takes the descriptor; closes it when destroyed
//   s.writeFrame(encodeRequest(q), 60000, &err);
//   s.readFrame(&payload, kMaxAnswerFrame, 60000, &err);   // ReadStatus::Ok, Timeout, Closed ...

#include "protocol/Protocol.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <sys/types.h>

namespace arap::protocol {

class FrameSocket {
public:
    FrameSocket() = default;
    // Takes a connected descriptor (blocking or not) and makes its receives blocking.
    explicit FrameSocket(int fd);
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
    // Reads one frame within timeoutMs (-1: no limit). The payload grows with the bytes that
    // arrive, not with the length a header announces. Timeout only when no byte of the frame
    // arrived; a frame cut short (the peer closing, or the time running out) is Closed; a length
    // over maxSize is TooLarge.
    ReadStatus readFrame(QByteArray* payload, quint32 maxSize, int timeoutMs, QString* error);
    // The same for a side that waits for its peer in short turns: waits up to waitMs for the
    // frame's first byte (Timeout when none came), then gives the rest frameMs from that byte.
    ReadStatus readFrame(QByteArray* payload, quint32 maxSize, int waitMs, int frameMs, QString* error);
    // Writes one frame (the length prefix, then the payload) within timeoutMs.
    bool writeFrame(const QByteArray& payload, int timeoutMs, QString* error);

    // Socket options both ends use: no Nagle delay (answers go out at once).
    static void setNoDelay(int fd);

private:
    static constexpr int kUnset = -2;
    ReadStatus read(QByteArray* payload, quint32 maxSize, int waitMs, int frameMs, QString* error);
    ssize_t receive(char* dst, size_t n, const QDeadlineTimer& deadline, int blockMs);
    bool setReceiveWait(int ms);
    void adopt(int fd);

    int m_fd = -1;
    int m_receiveWaitMs = kUnset;  // the socket's receive timeout as last set (-1: none)
    // Bytes received past the end of the last frame read: the start of the next one.
    static constexpr qsizetype kAhead = 4096;
    char m_ahead[kAhead];
    qsizetype m_aheadBegin = 0, m_aheadEnd = 0;
};

}  // namespace arap::protocol
