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

int remainingMs(const QDeadlineTimer& d) {
    if (d.isForever()) return -1;
    return int(qMax<qint64>(0, d.remainingTime()));
}

// Waits for `events` on fd until the deadline; answers the revents (0 on timeout, -1 on error).
int waitFor(int fd, short events, const QDeadlineTimer& deadline) {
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

void FrameSocket::setNoDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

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
    const QDeadlineTimer deadline(timeoutMs);
    *error = QStringLiteral("Host not found");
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
            in6->sin6_scope_id = a.scopeId().toUInt();
            len = sizeof(sockaddr_in6);
        } else {
            continue;
        }
        const int fd = ::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            *error = systemError(errno);
            continue;
        }
        int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&ss), len);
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
        m_fd = fd;
        error->clear();
        return true;
    }
    return false;
}

void FrameSocket::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool FrameSocket::peerClosed() const {
    if (m_fd < 0) return true;
    pollfd p{m_fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

bool FrameSocket::waitReadable(int timeoutMs) const {
    if (m_fd < 0) return false;
    return waitFor(m_fd, POLLIN, QDeadlineTimer(timeoutMs)) != 0;
}

ReadStatus FrameSocket::readFrame(QByteArray* payload, quint32 maxSize, int timeoutMs, QString* error) {
    payload->clear();
    if (m_fd < 0) {
        *error = QStringLiteral("connection closed");
        return ReadStatus::Closed;
    }
    const QDeadlineTimer deadline(timeoutMs);
    // Reads exactly n bytes into dst; `started` tells whether part of the frame has arrived.
    auto readExactly = [&](char* dst, qint64 n, bool started) -> ReadStatus {
        qint64 got = 0;
        while (got < n) {
            const ssize_t r = ::recv(m_fd, dst + got, size_t(n - got), MSG_DONTWAIT);
            if (r > 0) {
                got += r;
                started = true;
                continue;
            }
            if (r == 0) {
                *error = started ? QStringLiteral("connection closed in the middle of a frame") : QStringLiteral("connection closed");
                return ReadStatus::Closed;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                *error = errno == ECONNRESET ? QStringLiteral("connection closed") : systemError(errno);
                return errno == ECONNRESET ? ReadStatus::Closed : ReadStatus::Error;
            }
            const int ev = waitFor(m_fd, POLLIN, deadline);
            if (ev == 0) {
                // A frame cut short: the peer is gone or too slow; the stream cannot be resynchronised.
                *error = QStringLiteral("timed out waiting for data");
                return started ? ReadStatus::Closed : ReadStatus::Timeout;
            }
            if (ev < 0) {
                *error = systemError(errno);
                return ReadStatus::Error;
            }
        }
        return ReadStatus::Ok;
    };
    char head[4];
    ReadStatus st = readExactly(head, 4, false);
    if (st != ReadStatus::Ok) return st;
    const quint32 len = qFromBigEndian<quint32>(head);
    if (len > maxSize) {
        *error = QStringLiteral("frame of %1 bytes exceeds the limit of %2").arg(len).arg(maxSize);
        return ReadStatus::TooLarge;
    }
    // The buffer grows with the bytes that arrive (at most doubling), not with the length
    // announced: a header alone costs nothing.
    constexpr qint64 kStep = 64 * 1024;
    while (quint32(payload->size()) < len) {
        const qsizetype old = payload->size();
        const qint64 chunk = qMin<qint64>(qint64(len) - old, qMax<qint64>(kStep, old));
        payload->resize(old + chunk);
        st = readExactly(payload->data() + old, chunk, true);
        if (st != ReadStatus::Ok) {
            payload->clear();
            return st == ReadStatus::Timeout ? ReadStatus::Closed : st;
        }
    }
    return ReadStatus::Ok;
}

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
            if (ev < 0 || (ev & (POLLERR | POLLHUP | POLLNVAL))) {
                *error = QStringLiteral("connection closed");
                return false;
            }
            continue;
        }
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
