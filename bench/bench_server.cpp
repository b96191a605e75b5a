// The receivable list over 10,000 receivables, end to end through arap-server into a decoded
// packet, against the same translated query run in-process on SQLite; and keyed updates inside one
// transaction, one round trip each, against bare loopback round trips of the same sizes.

#include "Ratios.h"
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
#include <thread>

using namespace arap;

namespace {

const QString kListQuery = QStringLiteral(
    "SELECT  a.write_record,a.buy_record,a.assure_record,isnull(a.discount,0) discount,A.STATUS, A.PK_CORP, A.PK_AR_AR, "
    "A.RECPTYPECODE, isnull(A.BALAMNY,0) balamny,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, A.RECPCODE, "
    "A.RECPDATE,[DEPTNAME]= [部门档案].DEPTNAME,[DEPTCODE]= [部门档案].DEPTCODE, A.PK_DEPT,[CODE]= [员工档案].CODE,"
    "[NAME]= [员工档案].NAME, A.PK_EMPLOYEE,[VCCODE]= [业务伙伴].VCCODE,[VCNAME]= [业务伙伴].VCNAME, A.PK_VC, "
    "A.FACTRECPCODE, A.MNY, A.MATUREDATE, tt.name OPERATOR, A.OPERATORDATE, A.AUDITOR, A.AUDITORDATE, A.REMARKS, "
    "A.VCDEF1, A.VCDEF2, A.VCDEF3, A.VCDEF4, A.VCDEF5 FROM PR_ar_ar A  LEFT OUTER JOIN BD_DEPT [部门档案]  ON "
    "A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP  LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  ON "
    "A.PK_EMPLOYEE =[员工档案].PK_RECORD AND A.PK_CORP=[员工档案].PK_CORP left join system_tav..pub_operator tt on "
    "a.operator=tt.operatorid  LEFT OUTER JOIN BD_VENDORCLIENT [业务伙伴]  ON A.PK_VC =[业务伙伴].PK_VC  WHERE "
    "A.PK_CORP='0001' and a.operatordate>='2020-01-01' and a.operatordate<='2030-12-31' order by a.recpdate,a.recpcode");

constexpr int kReceivables = 10000;

// One server with a database of 10,000 receivables and their master data, shared by the benchmarks.
testing::TestServer& fixture() {
    static testing::TestServer* srv = [] {
        auto* s = new testing::TestServer(false, 15000);
        auto db = s->direct();
        db->begin();
        for (int i = 0; i < 200; ++i)
            db->execute(QStringLiteral("insert into bd_vendorclient (pk_vc, pk_corp, vccode, vcname) values (?, '0001', ?, ?)"),
                        {QStringLiteral("VC%1").arg(i), QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i)});
        for (int i = 0; i < 20; ++i)
            db->execute(QStringLiteral("insert into bd_dept (pk_dept, pk_corp, deptcode, deptname) values (?, '0001', ?, ?)"),
                        {QStringLiteral("D%1").arg(i), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("部门%1").arg(i)});
        for (int i = 0; i < 50; ++i)
            db->execute(QStringLiteral("insert into bd_employee (pk_record, pk_corp, code, name) values (?, '0001', ?, ?)"),
                        {QStringLiteral("E%1").arg(i), QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("员工%1").arg(i)});
        for (int i = 0; i < 5; ++i)
            db->execute(QStringLiteral("insert into pub_operator (operatorid, name) values (?, ?)"),
                        {QStringLiteral("op%1").arg(i), QStringLiteral("操作员%1").arg(i)});
        for (int i = 0; i < kReceivables; ++i) {
            const QString day = QDate(2026, 1, 1).addDays(i % 340).toString(QStringLiteral("yyyy-MM-dd"));
            db->execute(QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, recptypecode, pk_vc, pk_dept, pk_employee, "
                                       "recpdate, mny, maturedate, factrecpcode, operator, operatordate, status, remarks, balamny, discount) "
                                       "values (?, '0001', ?, 'R3', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {QStringLiteral("AR%1").arg(i), QStringLiteral("R3%1").arg(i, 8, 10, QLatin1Char('0')),
                         QStringLiteral("VC%1").arg(i % 200), QStringLiteral("D%1").arg(i % 20), QStringLiteral("E%1").arg(i % 50), day,
                         100.0 + (i % 997) * 1.25, day, QStringLiteral("F%1").arg(i), QStringLiteral("op%1").arg(i % 5), day,
                         (i % 3) ? 2 : 0, QStringLiteral("房费挂账 %1").arg(i), (i % 4) * 10.0, (i % 7) ? QVariant() : QVariant(5.0)});
        }
        db->commit();
        return s;
    }();
    return *srv;
}

void BM_ReceivableListThroughServer(benchmark::State& state) {
    auto& srv = fixture();
    auto client = srv.connect();
    for (auto _ : state) {
        const protocol::Answer a = client->call(QStringLiteral("OpenQuery"), {0, kListQuery, QString()});
        if (!a.ok || !a.packet || a.packet->rows.size() != kReceivables) {
            state.SkipWithError(qPrintable(QStringLiteral("list failed: ") + a.error));
            break;
        }
        benchmark::DoNotOptimize(a.packet->rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kReceivables);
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

QString keyedUpdate(int i) {
    return QStringLiteral("update pr_ar_ar set balamny=isnull(balamny,0)+1.25,gatheringmny=isnull(gatheringmny,0)+1.25,"
                          "balamnyone=1.25,gatheringmnyone=1.25 where pk_ar_ar='AR%1'").arg(i % kReceivables);
}

void BM_KeyedUpdatesInOneTransaction(benchmark::State& state) {
    auto& srv = fixture();
    auto client = srv.connect();
    int i = 0;
    client->call(QStringLiteral("BeginTrans"), {0});
    for (auto _ : state) {
        const QString sql = keyedUpdate(i++);
        const protocol::Answer a = client->call(QStringLiteral("ExecQuery"), {0, sql, QString()});
        if (!a.ok) {
            state.SkipWithError(qPrintable(a.error));
            break;
        }
    }
    client->call(QStringLiteral("RollbackTrans"), {0});
    state.SetItemsProcessed(state.iterations());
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

void BM_BareLoopbackRoundTrip(benchmark::State& state) {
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
    std::thread echo([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        QByteArray in(request.size(), Qt::Uninitialized);
        while (recvAll(fd, in.data(), size_t(in.size())) && sendAll(fd, answer.constData(), size_t(answer.size()))) {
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
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Five repetitions each; the ratios use their medians.
BENCHMARK(BM_ReceivableListThroughServer)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_ReceivableListInProcess)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_KeyedUpdatesInOneTransaction)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_BareLoopbackRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));  // session log lines
    return bench::runWithRatios(&argc, argv,
                                {{"list via server / in-process", "BM_ReceivableListThroughServer", "BM_ReceivableListInProcess", 1.2},
                                 {"keyed round trip / bare loopback", "BM_KeyedUpdatesInOneTransaction", "BM_BareLoopbackRoundTrip", 1.3}});
}
