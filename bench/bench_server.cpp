// The receivable list over 10,000 receivables, end to end through arap-server into a decoded
// packet, against the same translated query run in-process on SQLite; and keyed updates inside one
// transaction, one round trip each, against bare loopback round trips of the same sizes and
// against those round trips with the same update run in-process at the far end (what is left of
// the keyed round trip is then the server's own part).

#include "Ratios.h"
#include "ReceivableList.h"
#include "protocol/Protocol.h"
#include "server/Executor.h"
#include "server/sqlite/SqliteWriter.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <functional>
#include <thread>

using namespace arap;

namespace {

using bench::kListQuery;
using bench::kReceivables;
using bench::keyedUpdate;

// One server with a database of 10,000 receivables and their master data, shared by the benchmarks.
testing::TestServer& fixture() {
    static testing::TestServer* srv = [] {
        auto* s = new testing::TestServer(false, 15000);
        auto db = s->direct();
        db->begin();
        bench::seedReceivables(db.get());
        db->commit();
        return s;
    }();
    return *srv;
}

void BM_ReceivableListThroughServer(benchmark::State& state) {
    auto client = fixture().connect();
    bench::listThroughServer(state, *client);
}

void BM_ReceivableListInProcess(benchmark::State& state) {
    auto& srv = fixture();
    auto db = srv.direct();
    server::tsql::Translator tr([&](const QString& t, const QString& c) { return server::tsql::columnTypeOf(db->columnDecl(t, c)); },
                               server::sqliteWriter());
    server::BatchExecutor ex(*db, tr);
    for (auto _ : state) {
        server::ResultSetSink sink;
        ex.run(kListQuery, &sink);
        if (sink.rs.rows.size() != kReceivables) {
            state.SkipWithError("list failed");
            break;
        }
        benchmark::DoNotOptimize(sink.rs.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kReceivables);
}

void BM_KeyedUpdatesInOneTransaction(benchmark::State& state) {
    auto client = fixture().connect();
    bench::keyedUpdatesThroughServer(state, *client);
}

// The physical floor of one keyed round trip: a blocking send of a frame as long as the update's
// request and a blocking receive of one as long as its answer, over loopback to a thread that does
// nothing but echo the answer's bytes.
bool sendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool recvAll(int fd, char* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// Round trips of the keyed update's sizes over loopback to a thread that only answers; `work`,
// when given, runs in that thread for each request before its answer goes back.
void loopbackRoundTrips(benchmark::State& state, const std::function<bool(int)>& work) {
    protocol::Request q;
    q.id = 1000;
    q.op = QStringLiteral("ExecQuery");
    q.args = {0, keyedUpdate(1234), QString()};
    const QByteArray request = protocol::frame(protocol::encodeRequest(q));
    protocol::Answer a;
    a.id = 1000;
    a.ok = true;
    a.result = 1;
    a.out = {QString()};
    const QByteArray answer = protocol::frame(protocol::encodeAnswer(a));

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        state.SkipWithError("cannot listen on loopback");
        ::close(listener);
        return;
    }
    std::atomic<bool> workFailed{false};
    std::thread echo([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        QByteArray in(request.size(), Qt::Uninitialized);
        for (int i = 0; recvAll(fd, in.data(), size_t(in.size())); ++i) {
            if (work && !work(i)) workFailed = true;
            if (!sendAll(fd, answer.constData(), size_t(answer.size()))) break;
        }
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        state.SkipWithError("cannot connect on loopback");
    } else {
        QByteArray in(answer.size(), Qt::Uninitialized);
        for (auto _ : state) {
            if (!sendAll(fd, request.constData(), size_t(request.size())) || !recvAll(fd, in.data(), size_t(in.size()))) {
                state.SkipWithError("loopback round trip failed");
                break;
            }
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    echo.join();
    ::close(listener);
    if (workFailed) state.SkipWithError("the update failed");
    state.SetItemsProcessed(state.iterations());
}

void BM_BareLoopbackRoundTrip(benchmark::State& state) { loopbackRoundTrips(state, {}); }

// What a keyed round trip could cost with the server's own part (frames, decoding, dispatch,
// encoding) free: the bare round trip, with the same update run in-process (translated, on its
// own connection, inside one transaction) by the answering thread before each answer.
void BM_KeyedUpdateInProcessBehindLoopback(benchmark::State& state) {
    auto& srv = fixture();
    auto db = srv.direct();
    server::tsql::Translator tr([&](const QString& t, const QString& c) { return server::tsql::columnTypeOf(db->columnDecl(t, c)); },
                               server::sqliteWriter());
    server::BatchExecutor ex(*db, tr);
    db->begin();
    loopbackRoundTrips(state, [&](int i) {
        try {
            ex.run(keyedUpdate(i), nullptr);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
    db->rollback();
}

}  // namespace

// Five repetitions each; the ratios use their medians.
BENCHMARK(BM_ReceivableListThroughServer)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_ReceivableListInProcess)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_KeyedUpdatesInOneTransaction)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_BareLoopbackRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_KeyedUpdateInProcessBehindLoopback)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));  // session log lines
    return bench::runWithRatios(&argc, argv,
                                {{"list via server / in-process", "BM_ReceivableListThroughServer", "BM_ReceivableListInProcess", 1.2},
                                 {"keyed round trip / bare loopback", "BM_KeyedUpdatesInOneTransaction", "BM_BareLoopbackRoundTrip", 1.3},
                                 {"keyed round trip / loopback with the update in-process", "BM_KeyedUpdatesInOneTransaction",
                                  "BM_KeyedUpdateInProcessBehindLoopback", 0},
                                 {"update in-process behind loopback / bare loopback", "BM_KeyedUpdateInProcessBehindLoopback",
                                  "BM_BareLoopbackRoundTrip", 0}});
}
