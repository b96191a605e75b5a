// Frames over a real loopback connection, FrameSocket at both ends: however the bytes arrive
// (prefix and payload apart with pauses, several frames in one segment, a frame longer than what
// one receive takes), the reader gets each frame whole and in order, loses no byte of the next,
// and tells a quiet peer (Timeout) from one that stalls or closes in the middle of a frame (Closed).

#include "protocol/FrameSocket.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace arap::protocol;

namespace {

// What the sender does after its pieces.
enum class Tail { StayQuiet, StallMidFrame, CloseMidFrame, Close };

// frame() adds the four-byte big-endian length prefix the reader expects, the same head that
// oversizedFrameIsRefusedWithoutReadingIt builds by hand.
QByteArray frameOf(const QByteArray& payload) { return frame(payload); }

// Deterministic bytes that differ by position. seed + i*7 alone repeats every 256 bytes; the i/251
// term shifts it (at i = 251 every byte moves by one), so a piece of a large frame delivered in
// the wrong place shows as a mismatch.
QByteArray bytesOfLength(int n, char seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char(seed + i * 7 + i / 251);
    return b;
}

// A connected loopback pair: the client end made by connectTo, the server end accepted
// non-blocking (as the server's listener hands it over).
struct Pair {
    // Both are null when setup fails, which the tests check before use.
    std::unique_ptr<FrameSocket> client, server;
};

Pair connectedPair() {
    Pair p;
    // The address is zeroed, so the port is 0: the kernel picks a free one, and getsockname reads
    // it back for connectTo.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listener);
        // Any setup failure returns an empty pair rather than aborting.
        return p;
    }
    auto c = std::make_unique<FrameSocket>();
    QString err;
    if (!c->connectTo(QStringLiteral("127.0.0.1"), ntohs(addr.sin_port), 5000, &err)) {
        ::close(listener);
        return p;
    }
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    ::close(listener);
    if (fd < 0) return p;
    // Without Nagle's delay, each small piece sendRaw writes tends to leave as its own segment,
    // which the rows about split prefixes rely on.
    FrameSocket::setNoDelay(fd);
    p.client = std::move(c);
    p.server = std::make_unique<FrameSocket>(fd);
    return p;
}

// Writes straight to the descriptor, bypassing FrameSocket, so the test decides exactly where the
// bytes break. It loops because send may take fewer bytes than asked. MSG_NOSIGNAL turns a closed
// peer into a false return instead of SIGPIPE.
bool sendRaw(int fd, const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t w = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (w <= 0) return false;
        at += w;
    }
    return true;
}

}  // namespace

// Needed so Tail can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Tail)

class TestFrameSocket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesArriveWholeHoweverTheBytesCome_data();
    void framesArriveWholeHoweverTheBytesCome();
    void frameGetsItsOwnTimeFromItsFirstByte_data();
    void frameGetsItsOwnTimeFromItsFirstByte();
    void largeFramesBothWaysThroughWriteFrame();
    void oversizedFrameIsRefusedWithoutReadingIt();
};

void TestFrameSocket::framesArriveWholeHoweverTheBytesCome_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");  // sent one by one, 40 ms apart
    QTest::addColumn<QList<QByteArray>>("frames");  // the payloads the reader must get, in order
    QTest::addColumn<Tail>("tail");
    QTest::addColumn<int>("status");                // the read after the frames
    QTest::addColumn<QString>("error");

    const QByteArray a = "{\"op\":\"ExecQuery\",\"sql\":\"update pr_ar_ar set balamny=1.25\"}";
    const QByteArray b = "answer";
    const QByteArray big = bytesOfLength(300 * 1024, 'k');
    const QByteArray fa = frameOf(a), fb = frameOf(b), fbig = frameOf(big);
    const QString quiet = QStringLiteral("timed out waiting for data");
    const QString cut = QStringLiteral("connection closed in the middle of a frame");
    const QString closed = QStringLiteral("connection closed");
    // Statuses are stored as int because the status column is declared int.
    const int timeout = int(ReadStatus::Timeout), isClosed = int(ReadStatus::Closed);

    // The cuts at 2 and 4 fall inside the four-byte prefix and right after it; the payload then
    // arrives as 10 bytes and the rest.
    QTest::newRow("prefix and payload in separate segments, pauses between")
        << QList<QByteArray>{fa.left(2), fa.mid(2, 2), fa.mid(4, 10), fa.mid(14)} << QList<QByteArray>{a}
        << Tail::StayQuiet << timeout << quiet;
    QTest::newRow("two frames back to back in one segment")
        << QList<QByteArray>{fa + fb} << QList<QByteArray>{a, b} << Tail::StayQuiet << timeout << quiet;
    // Three bytes of the next prefix arrive with the first frame and must be kept for the second
    // read.
    QTest::newRow("a frame and the first bytes of the next prefix in one segment")
        << QList<QByteArray>{fa + fb.left(3), fb.mid(3)} << QList<QByteArray>{a, b} << Tail::StayQuiet << timeout << quiet;
    QTest::newRow("a frame and half the next payload in one segment")
        << QList<QByteArray>{fb + fa.left(20), fa.mid(20)} << QList<QByteArray>{b, a} << Tail::StayQuiet << timeout << quiet;
    // Zero-length payloads are legal frames and must come out as empty arrays, not be skipped.
    QTest::newRow("empty payloads between others")
        << QList<QByteArray>{frameOf({}) + fb + frameOf({})} << QList<QByteArray>{{}, b, {}} << Tail::StayQuiet << timeout << quiet;
    QTest::newRow("a large frame between small ones, all in one write")
        << QList<QByteArray>{fa + fbig + fb} << QList<QByteArray>{a, big, b} << Tail::StayQuiet << timeout << quiet;
    // 1 + 5000 + 100000 + the rest covers fbig exactly; the last piece also carries the first
    // prefix byte of fa.
    QTest::newRow("a large frame in uneven pieces, the next prefix inside the last")
        << QList<QByteArray>{fbig.left(1), fbig.mid(1, 5000), fbig.mid(5001, 100000), fbig.mid(105001) + fa.left(1), fa.mid(1)}
        << QList<QByteArray>{big, a} << Tail::StayQuiet << timeout << quiet;
    // Only two prefix bytes follow and the peer stays silent. The read ends Closed, but with the
    // timeout text.
    QTest::newRow("a peer that stalls in the middle of a prefix")
        << QList<QByteArray>{fa} << QList<QByteArray>{a} << Tail::StallMidFrame << isClosed << quiet;
    // Thirty bytes (the prefix and 26 of 100 payload bytes), then end of stream.
    QTest::newRow("a peer that closes in the middle of a payload")
        << QList<QByteArray>{fa} << QList<QByteArray>{a} << Tail::CloseMidFrame << isClosed << cut;
    QTest::newRow("a peer that closes between frames")
        << QList<QByteArray>{fa + fb} << QList<QByteArray>{a, b} << Tail::Close << isClosed << closed;
}

void TestFrameSocket::framesArriveWholeHoweverTheBytesCome() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(Tail, tail);
    QFETCH(int, status);
    QFETCH(QString, error);

    Pair p = connectedPair();
    QVERIFY(p.client && p.server);
    const int fd = p.client->descriptor();
    // The sender waits for done, so it is joined only after the reader finishes, on every path.
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (const QByteArray& piece : pieces) {
            if (!sendRaw(fd, piece)) return;
            QThread::msleep(40);
        }
        // From a 100-byte frame: 2 bytes (inside the prefix) for a stall, 30 bytes otherwise.
        const QByteArray half = frameOf(bytesOfLength(100, 'h')).left(tail == Tail::StallMidFrame ? 2 : 30);
        switch (tail) {
        case Tail::StayQuiet: break;
        case Tail::StallMidFrame: sendRaw(fd, half); break;
        case Tail::CloseMidFrame:
            sendRaw(fd, half);
            ::shutdown(fd, SHUT_WR);
            break;
        case Tail::Close: ::shutdown(fd, SHUT_WR); break;
        }
        while (!done.load()) QThread::msleep(5);
    });

    QByteArray payload;
    QString err;
    for (int i = 0; i < frames.size(); ++i) {
        const ReadStatus st = p.server->readFrame(&payload, 1024 * 1024, 5000, &err);
        // The sender must be released and joined before QFAIL returns; destroying a joinable
        // std::thread calls std::terminate.
        if (st != ReadStatus::Ok || payload != frames[i]) {
            done = true;
            sender.join();
            QFAIL(qPrintable(QStringLiteral("frame %1: status %2 (%3), %4 bytes where %5 were sent")
                                 .arg(i).arg(int(st)).arg(err).arg(payload.size()).arg(frames[i].size())));
        }
    }
    QElapsedTimer t;
    t.start();
    // The read after the expected frames gets 400 ms, which the timing checks below measure.
    const ReadStatus last = p.server->readFrame(&payload, 1024 * 1024, 400, &err);
    const qint64 waited = t.elapsed();
    done = true;
    sender.join();
    QCOMPARE(int(last), status);
    QCOMPARE(err, error);
    // The payload must be left empty whatever the failure.
    QVERIFY(payload.isEmpty());
    // A quiet or stalled peer is given the whole time, and no more than it.
    if (tail == Tail::StayQuiet || tail == Tail::StallMidFrame) {
        // 390 leaves room for timer granularity; 4000 shows the read did not wait on past its own
        // time.
        QVERIFY2(waited >= 390, qPrintable(QString::number(waited)));
        QVERIFY2(waited < 4000, qPrintable(QString::number(waited)));
    }
}

void TestFrameSocket::frameGetsItsOwnTimeFromItsFirstByte_data() {
    QTest::addColumn<int>("pauseMs");  // between the prefix and the payload
    QTest::addColumn<int>("status");
    // Waiting in turns of 100 ms, each frame given 1,500 ms from its first byte.
    QTest::newRow("a frame slower than the wait, well within its own time") << 400 << int(ReadStatus::Ok);
    // A 2,500 ms pause passes the frame's 1,500 ms budget.
    QTest::newRow("a frame that stalls past its own time is cut") << 2500 << int(ReadStatus::Closed);
}

void TestFrameSocket::frameGetsItsOwnTimeFromItsFirstByte() {
    QFETCH(int, pauseMs);
    QFETCH(int, status);
    Pair p = connectedPair();
    QVERIFY(p.client && p.server);
    const int fd = p.client->descriptor();
    const QByteArray payload = "the request";
    const QByteArray whole = frameOf(payload);

    QByteArray got;
    QString err;
    // Nothing sent yet: one turn of waiting ends quietly.
    QCOMPARE(p.server->readFrame(&got, 1024, 100, 1500, &err), ReadStatus::Timeout);
    std::thread sender([&] {
        // The whole four-byte prefix first, then the pause, then the payload.
        sendRaw(fd, whole.left(4));
        QThread::msleep(ulong(pauseMs));
        sendRaw(fd, whole.mid(4));
    });
    ReadStatus st = ReadStatus::Timeout;
    // Up to 50 turns of 100 ms while each call returns Timeout. The first row expects Ok after a
    // 400 ms pause, so a frame begun in one call carries over into the next instead of being
    // dropped when a turn ends.
    for (int turn = 0; turn < 50 && st == ReadStatus::Timeout; ++turn) st = p.server->readFrame(&got, 1024, 100, 1500, &err);
    sender.join();
    QCOMPARE(int(st), status);
    if (st == ReadStatus::Ok) QCOMPARE(got, payload);
    else QCOMPARE(err, QStringLiteral("timed out waiting for data"));
}

void TestFrameSocket::largeFramesBothWaysThroughWriteFrame() {
    // Frames far beyond the socket buffers: the writer waits for the reader, both ways at once.
    Pair p = connectedPair();
    QVERIFY(p.client && p.server);
    // The first frame is 6 MiB, far beyond socket buffers; the reader's 8 MiB limit admits it.
    const QList<QByteArray> frames{bytesOfLength(6 * 1024 * 1024, 'a'), QByteArray("x"), bytesOfLength(70000, 'b')};
    bool clientWrote = false;
    QList<QByteArray> echoed;
    // The writes run on their own thread because writeFrame blocks while the buffers are full and
    // needs a concurrent reader. The && stops further writes after the first failure.
    std::thread client([&] {
        QString err;
        clientWrote = true;
        for (const QByteArray& f : frames) clientWrote = clientWrote && p.client->writeFrame(f, 10000, &err);
    });
    QString err;
    QByteArray got;
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(p.server->readFrame(&got, 8 * 1024 * 1024, 10000, &err), ReadStatus::Ok);
        echoed << got;
    }
    client.join();
    // Read only after join, so the flag is not raced.
    QVERIFY(clientWrote);
    QCOMPARE(echoed, frames);
    // And back, read by the end that connected.
    std::thread server([&] {
        QString e;
        // Errors are ignored here; the reading loop below catches any loss.
        for (const QByteArray& f : frames) p.server->writeFrame(f, 10000, &e);
    });
    for (const QByteArray& f : frames) {
        QCOMPARE(p.client->readFrame(&got, 8 * 1024 * 1024, 10000, &err), ReadStatus::Ok);
        QCOMPARE(got, f);
    }
    server.join();
}

void TestFrameSocket::oversizedFrameIsRefusedWithoutReadingIt() {
    Pair p = connectedPair();
    QVERIFY(p.client && p.server);
    char head[4];
    // The prefix announces 2000 bytes, but only 3 follow. If the reader tried to collect the
    // payload it would end Timeout or Closed, so TooLarge shows it refused on the prefix alone.
    qToBigEndian<quint32>(quint32(2000), head);
    QVERIFY(sendRaw(p.client->descriptor(), QByteArray(head, 4) + "abc"));
    QByteArray got;
    QString err;
    QCOMPARE(p.server->readFrame(&got, 1000, 2000, &err), ReadStatus::TooLarge);
    QCOMPARE(err, QStringLiteral("frame of 2000 bytes exceeds the limit of 1000"));
    QVERIFY(got.isEmpty());
}

QTEST_GUILESS_MAIN(TestFrameSocket)
#include "tst_framesocket.moc"
