/*
 * Carries length-prefixed frames (a four-byte big-endian length, then the payload) over a raw TCP
 * descriptor with POSIX calls and poll(), with no Qt event loop involved. connectTo resolves the
 * host, tries each address with a non-blocking connect until one succeeds, and hands the
 * descriptor to adopt, which makes it blocking again. read takes the prefix through the m_ahead
 * buffer, which may also catch the start of the next frame and keeps it for the next call, then
 * receives the rest straight into the payload. receive chooses between one blocking recv bounded
 * by SO_RCVTIMEO (cached in m_receiveWaitMs) and non-blocking recv with poll() up to a deadline,
 * and writeFrame sends prefix and payload through one sendmsg, resuming after partial sends.
 */
#include "protocol/FrameSocket.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace arap::protocol {

namespace {

// poll() takes -1 as no limit; an expired deadline gives 0, so poll() returns at once rather than
// getting a negative wait.
int remainingMs(const QDeadlineTimer& d) {
    if (d.isForever()) return -1;
    return int(qMax<qint64>(0, d.remainingTime()));
}

// Waits for `events` on fd until the deadline; answers the revents (0 on timeout, -1 on error).
int waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    // Only a poll() interrupted by a signal is retried, and with the same deadline, so the total
    // wait never grows past it.
    for (;;) {
        // Reading also wakes for the peer closing its side; writing must not (it would spin).
        pollfd p{fd, short(events & POLLIN ? events | POLLRDHUP : events), 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r > 0) return p.revents;
        if (r == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

FrameSocket::FrameSocket(int fd) { adopt(fd); }

// A new descriptor starts with an empty read-ahead and an unknown receive timeout, so the first
// setReceiveWait always calls setsockopt. Clearing O_NONBLOCK is what lets the first recv in
// receive() block for up to SO_RCVTIMEO; if F_GETFL fails, the flags are left as they are.
void FrameSocket::adopt(int fd) {
    m_fd = fd;
    m_receiveWaitMs = kUnset;
    m_aheadBegin = m_aheadEnd = 0;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The result is not checked: without the option the connection still works, only with Nagle's
// delay on small sends.
void FrameSocket::setNoDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The old connection is closed first, so a failed attempt leaves the socket closed. An address
// literal skips the name lookup; QHostInfo::fromName blocks, and its time is not counted against
// timeoutMs because the deadline is only made after it.
bool FrameSocket::connectTo(const QString& host, quint16 port, int timeoutMs, QString* error) {
    close();
    QList<QHostAddress> addresses;
    QHostAddress literal;
    if (literal.setAddress(host)) {
        addresses << literal;
    } else {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.error() != QHostInfo::NoError) {
            *error = info.errorString();
            return false;
        }
        addresses = info.addresses();
    }
    // One deadline covers every address in turn: with timeoutMs 10000 and a first address that
    // never answers, the later ones get a wait of 0 and fail at once with ETIMEDOUT unless already
    // connected.
    const QDeadlineTimer deadline(timeoutMs);
    *error = QStringLiteral("Host not found");
    // The default error text above stays only when no IPv4 or IPv6 address is tried; each failed
    // attempt overwrites it, so the reason returned is the last one.
    for (const QHostAddress& a : addresses) {
        sockaddr_storage ss{};
        socklen_t len = 0;
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            auto* in = reinterpret_cast<sockaddr_in*>(&ss);
            in->sin_family = AF_INET;
            in->sin_port = htons(port);
            in->sin_addr.s_addr = htonl(a.toIPv4Address());
            len = sizeof(sockaddr_in);
        } else if (a.protocol() == QAbstractSocket::IPv6Protocol) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            const Q_IPV6ADDR v6 = a.toIPv6Address();
            std::memcpy(&in6->sin6_addr, v6.c, 16);
            // A scope id given as an interface name rather than a number gives 0 here.
            in6->sin6_scope_id = a.scopeId().toUInt();
            len = sizeof(sockaddr_in6);
        } else {
            continue;
        }
        // Non-blocking, so that connect() returns EINPROGRESS and the wait for it can be bounded
        // by the deadline; adopt() clears the flag afterwards.
        const int fd = ::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            *error = systemError(errno);
            continue;
        }
        int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&ss), len);
        // The socket turning writable ends the attempt, and SO_ERROR then tells success (0) or its
        // cause. errno is set from it so that both outcomes reach the shared error text below.
        if (rc != 0 && errno == EINPROGRESS) {
            const int ev = waitFor(fd, POLLOUT, deadline);
            int soError = 0;
            socklen_t sl = sizeof soError;
            if (ev == 0) {
                soError = ETIMEDOUT;
            } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &sl) != 0) {
                soError = errno;
            }
            rc = soError == 0 ? 0 : -1;
            errno = soError;
        }
        if (rc != 0) {
            *error = errno == ECONNREFUSED ? QStringLiteral("Connection refused")
                   : errno == ETIMEDOUT    ? QStringLiteral("Connection timed out")
                                           : systemError(errno);
            ::close(fd);
            continue;
        }
        setNoDelay(fd);
        adopt(fd);
        error->clear();
        return true;
    }
    return false;
}

// Calling it again does nothing more; the read-ahead is dropped because its bytes belong to the
// closed connection.
void FrameSocket::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_aheadBegin = m_aheadEnd = 0;
}

// A zero-timeout poll; POLLHUP, POLLERR and POLLNVAL come back even unasked. It reports the peer's
// close even while bytes the peer sent before closing are still unread.
bool FrameSocket::peerClosed() const {
    if (m_fd < 0) return true;
    pollfd p{m_fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

bool FrameSocket::waitReadable(int timeoutMs) const {
    if (m_fd < 0) return false;
    // Bytes already in the read-ahead are the start of a frame that poll() cannot see, so they
    // count as readable at once.
    if (m_aheadEnd > m_aheadBegin) return true;
    return waitFor(m_fd, POLLIN, QDeadlineTimer(timeoutMs)) != 0;
}

// Cached so a run of reads with the same wait costs one setsockopt; a failure leaves the cache
// unset so the next call tries again. ms 0 or below gives a zero timeval, no limit; 1500 gives 1
// second and 500000 microseconds.
bool FrameSocket::setReceiveWait(int ms) {
    if (ms == m_receiveWaitMs) return true;
    timeval tv{};  // zero: no limit
    if (ms > 0) {
        tv.tv_sec = ms / 1000;
        tv.tv_usec = (ms % 1000) * 1000;
    }
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        m_receiveWaitMs = kUnset;
        return false;
    }
    m_receiveWaitMs = ms;
    return true;
}

// Receives up to n bytes into dst. With blockMs (not kUnset), first one blocking receive that
// waits up to blockMs; then, or without it, receives that do not block, waiting in poll() until
// the deadline. Answers the count, 0 when the peer has closed, or -1 with errno (EAGAIN: the
// deadline passed).
ssize_t FrameSocket::receive(char* dst, size_t n, const QDeadlineTimer& deadline, int blockMs) {
    // The blocking receive happens only when the timeout could be set; EAGAIN from it means
    // SO_RCVTIMEO ran out, and the polling loop below then waits whatever the deadline still
    // allows.
    if (blockMs != kUnset && blockMs != 0 && setReceiveWait(blockMs)) {
        const ssize_t r = ::recv(m_fd, dst, n, 0);
        if (r >= 0) return r;
        // Timed out, interrupted, or a descriptor that does not block: the deadline decides below.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    }
    for (;;) {
        // MSG_DONTWAIT makes this one call non-blocking without touching the descriptor's flags,
        // which stay blocking for the receive above.
        const ssize_t r = ::recv(m_fd, dst, n, MSG_DONTWAIT);
        if (r >= 0) return r;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        // A close or an error also wakes the wait; the loop then goes back to recv, which reports
        // it as 0 or -1.
        const int ev = waitFor(m_fd, POLLIN, deadline);
        if (ev == 0) {
            errno = EAGAIN;
            return -1;
        }
        if (ev < 0) return -1;
    }
}

ReadStatus FrameSocket::readFrame(QByteArray* payload, quint32 maxSize, int timeoutMs, QString* error) {
    return read(payload, maxSize, timeoutMs, kUnset, error);
}

ReadStatus FrameSocket::readFrame(QByteArray* payload, quint32 maxSize, int waitMs, int frameMs, QString* error) {
    return read(payload, maxSize, waitMs, frameMs, error);
}

// frameMs kUnset: the whole frame within waitMs of the call.
ReadStatus FrameSocket::read(QByteArray* payload, quint32 maxSize, int waitMs, int frameMs, QString* error) {
    payload->clear();
    if (m_fd < 0) {
        *error = QStringLiteral("connection closed");
        return ReadStatus::Closed;
    }
    // The frame deadline starts as the wait deadline, and begin() restarts it once, at the first
    // byte, when frameMs is given. With waitMs 500 and frameMs 30000, a first byte at 499 ms
    // leaves the rest of the frame 30 s from then.
    const QDeadlineTimer waitDeadline(waitMs);
    QDeadlineTimer frameDeadline = waitDeadline;
    bool started = false;
    auto begin = [&] {
        if (!started && frameMs != kUnset) frameDeadline = QDeadlineTimer(frameMs);
        started = true;
    };
    // Bytes left over from the last read are already part of this frame, so the frame deadline
    // applies from the start.
    if (m_aheadEnd > m_aheadBegin) begin();
    // Why a receive gave no bytes, as a status.
    auto failed = [&](ssize_t r) {
        // 0 from recv is the peer's orderly close; the text tells whether it cut a frame.
        if (r == 0) {
            *error = started ? QStringLiteral("connection closed in the middle of a frame") : QStringLiteral("connection closed");
            return ReadStatus::Closed;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A frame cut short: the peer is gone or too slow; the stream cannot be resynchronised.
            *error = QStringLiteral("timed out waiting for data");
            // Only before the frame's first byte is this a Timeout, where the caller can read
            // again from a clean position in the stream.
            return started ? ReadStatus::Closed : ReadStatus::Timeout;
        }
        // A reset is reported like an orderly close.
        if (errno == ECONNRESET) {
            *error = QStringLiteral("connection closed");
            return ReadStatus::Closed;
        }
        *error = systemError(errno);
        return ReadStatus::Error;
    };

    // The prefix, and with it as much of the frame (and of the next) as has arrived.
    while (m_aheadEnd - m_aheadBegin < 4) {
        // Moves the at most three leftover bytes to the front, so the prefix ends up contiguous
        // and the rest of the buffer is free for the receive.
        if (m_aheadBegin > 0) {
            std::memmove(m_ahead, m_ahead + m_aheadBegin, size_t(m_aheadEnd - m_aheadBegin));
            m_aheadEnd -= m_aheadBegin;
            m_aheadBegin = 0;
        }
        // Before the first byte, one blocking receive with waitMs as its timeout; after it, only
        // polling against the frame deadline. Up to kAhead bytes are asked for, so a small frame,
        // and the start of the next, often arrive in this one call.
        const ssize_t r = started ? receive(m_ahead + m_aheadEnd, size_t(kAhead - m_aheadEnd), frameDeadline, kUnset)
                                  : receive(m_ahead + m_aheadEnd, size_t(kAhead - m_aheadEnd), waitDeadline, waitMs);
        if (r <= 0) return failed(r);
        m_aheadEnd += r;
        begin();
    }
    const quint32 len = qFromBigEndian<quint32>(m_ahead + m_aheadBegin);
    // Checked before anything is allocated; the prefix is not consumed, so it is still at the head
    // of the read-ahead.
    if (len > maxSize) {
        *error = QStringLiteral("frame of %1 bytes exceeds the limit of %2").arg(len).arg(maxSize);
        return ReadStatus::TooLarge;
    }
    m_aheadBegin += 4;
    // Only the part of the read-ahead that belongs to this frame is taken: with len 10 and 100
    // bytes after the prefix, 10 are copied and 90 stay for the next read.
    const qsizetype here = qMin<qsizetype>(qsizetype(len), m_aheadEnd - m_aheadBegin);
    payload->resize(here);
    std::memcpy(payload->data(), m_ahead + m_aheadBegin, size_t(here));
    m_aheadBegin += here;
    // Emptied indices go back to 0 so the next prefix is received at the buffer's front.
    if (m_aheadBegin == m_aheadEnd) m_aheadBegin = m_aheadEnd = 0;

    // The rest straight into the payload, never past the frame. The buffer grows with the bytes
    // that arrive (at most doubling), not with the length announced: a header alone costs nothing.
    constexpr qint64 kStep = 64 * 1024;
    while (quint32(payload->size()) < len) {
        const qsizetype old = payload->size();
        // Each chunk is at most the larger of 64 KiB and the size so far. For len 1000000 with 100
        // bytes already copied, the payload grows to 65636, then 131272, and so on, doubling until
        // the end.
        const qint64 chunk = qMin<qint64>(qint64(len) - old, qMax<qint64>(kStep, old));
        payload->resize(old + chunk);
        qint64 got = 0;
        while (got < chunk) {
            // The body never uses the blocking receive: each recv takes what has arrived, and
            // poll() waits against the frame deadline.
            const ssize_t r = receive(payload->data() + old + got, size_t(chunk - got), frameDeadline, kUnset);
            if (r <= 0) {
                const ReadStatus st = failed(r);
                // No partial payload is left to the caller on failure.
                payload->clear();
                return st;
            }
            got += r;
        }
    }
    return ReadStatus::Ok;
}

// The prefix and the payload go as two parts of one sendmsg; MSG_NOSIGNAL turns a send to a closed
// peer into an EPIPE error instead of a SIGPIPE signal. An empty payload ends after the four
// prefix bytes, since its zero-length part is passed over at once.
bool FrameSocket::writeFrame(const QByteArray& payload, int timeoutMs, QString* error) {
    if (m_fd < 0) {
        *error = QStringLiteral("connection closed");
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    char head[4];
    qToBigEndian<quint32>(quint32(payload.size()), head);
    iovec parts[2] = {{head, 4}, {const_cast<char*>(payload.constData()), size_t(payload.size())}};
    int first = 0;
    while (first < 2) {
        msghdr m{};
        m.msg_iov = parts + first;
        m.msg_iovlen = size_t(2 - first);
        const ssize_t w = ::sendmsg(m_fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                *error = systemError(errno);
                return false;
            }
            const int ev = waitFor(m_fd, POLLOUT, deadline);
            if (ev == 0) {
                *error = QStringLiteral("timed out sending data");
                return false;
            }
            // Writable with an error or hang-up means the connection is gone, not that there is
            // room to send.
            if (ev < 0 || (ev & (POLLERR | POLLHUP | POLLNVAL))) {
                *error = QStringLiteral("connection closed");
                return false;
            }
            continue;
        }
        // Skips the parts sent in full, then moves into the part sent in part: with a 10-byte
        // payload and 6 bytes sent, the prefix is done and the payload resumes at its third byte
        // with 8 bytes left.
        size_t left = size_t(w);
        while (first < 2 && left >= parts[first].iov_len) {
            left -= parts[first].iov_len;
            ++first;
        }
        if (first < 2) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
}

}  // namespace arap::protocol
