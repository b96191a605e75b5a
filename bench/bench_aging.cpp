// The receivable aging over 10,000 audited receivables of 200 partners with 5,000 settlements,
// end to end: the aging statement through arap-server, the rows into a dataset, the open vouchers
// and the sums per partner and bucket; and the statement of one partner.

#include "client/aging/AgingReport.h"
#include "core/ClientDataSet.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace arap;
using namespace arap::client;

namespace {

constexpr int kBills = 10000;
// Bills are dated 2026-01-01 to 2026-12-26 (offset 359) and mature 30 days later, so the last ones
// mature after this date.
const QDate kAsOf(2026, 12, 31);

testing::TestServer& fixture() {
    // Built on the first call and then shared by both benchmarks, so seeding stays out of their
    // timings.
    static testing::TestServer* srv = [] {
        auto* s = new testing::TestServer(false, 15000);
        auto db = s->direct();
        // All seeding inside one transaction, committed at the end.
        db->begin();
        for (int i = 0; i < 200; ++i)
            db->execute(QStringLiteral("insert into bd_vendorclient (pk_vc, pk_corp, vccode, vcname) values (?, '0001', ?, ?)"),
                        {QStringLiteral("VC%1").arg(i), QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                         QStringLiteral("客户%1").arg(i)});
        for (int i = 0; i < kBills; ++i) {
            const QDate d = QDate(2026, 1, 1).addDays(i % 360);
            db->execute(QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, recptypecode, pk_vc, recpdate, mny, "
                                       "maturedate, status, discount) values (?, '0001', ?, 'R3', ?, ?, ?, ?, 2, ?)"),
                        {QStringLiteral("AR%1").arg(i), QStringLiteral("R3%1").arg(i, 8, 10, QLatin1Char('0')),
                         QStringLiteral("VC%1").arg(i % 200), d.toString(QStringLiteral("yyyy-MM-dd")),
                         100.0 + (i % 997) * 1.25, d.addDays(30).toString(QStringLiteral("yyyy-MM-dd")),
                         (i % 7) ? QVariant() : QVariant(5.0)});
            // Every even bill gets a receipt of 50 dated 20 days later and a link settling 50 of
            // it: 5,000 settlements, e.g. RC4 against AR4.
            if (i % 2 == 0) {
                db->execute(QStringLiteral("insert into pr_ar_gathering (pk_gathering, pk_corp, recpcode, vccptypecode, pk_vc, "
                                           "recpdate, mny, status) values (?, '0001', ?, 'R5', ?, ?, 50, 2)"),
                            {QStringLiteral("RC%1").arg(i), QStringLiteral("R5%1").arg(i, 8, 10, QLatin1Char('0')),
                             QStringLiteral("VC%1").arg(i % 200), d.addDays(20).toString(QStringLiteral("yyyy-MM-dd"))});
                db->execute(QStringLiteral("insert into pr_gather_ar (pk_gathering, pk_ar_ar, mny) values (?, ?, 50)"),
                            {QStringLiteral("RC%1").arg(i), QStringLiteral("AR%1").arg(i)});
            }
        }
        db->commit();
        return s;
    }();
    return *srv;
}

// A failed query marks the benchmark skipped and hands back an empty result set, so the caller
// still has something to load.
ResultSet run(protocol::Client& c, const QString& sql, benchmark::State& state) {
    const protocol::Answer a = c.call(QStringLiteral("OpenQuery"), {0, sql, QString()});
    if (!a.ok || !a.packet) state.SkipWithError(qPrintable(QStringLiteral("query failed: ") + a.error));
    return a.packet.value_or(ResultSet());
}

void BM_ReceivableAgingThroughServer(benchmark::State& state) {
    auto client = fixture().connect();
    const QString sql = agingStatement(kReceivableAging, QStringLiteral("0001"), kAsOf, AgingFilter{});
    for (auto _ : state) {
        // A fresh dataset each iteration, so loading the rows is timed every time.
        ClientDataSet rows;
        rows.loadPacket(run(*client, sql, state));
        const QVector<PartnerAging> partners = ageByPartner(openItems(rows, kAsOf), AgingLimits{});
        // Each partner has 50 bills; one of at least 100, settled by at most 50 and discounted by
        // at most 5, stays open, so all 200 partners should age.
        if (partners.size() != 200) {
            state.SkipWithError("not every partner aged");
            break;
        }
        benchmark::DoNotOptimize(partners.data());
    }
    // Reported as bills per second.
    state.SetItemsProcessed(state.iterations() * kBills);
}

void BM_PartnerStatementThroughServer(benchmark::State& state) {
    auto client = fixture().connect();
    // VC7's bills have odd indexes (7, 207, …), so the seed gave none of them a settlement.
    const QString partner = QStringLiteral("VC7");
    for (auto _ : state) {
        ClientDataSet bills, settlements;
        bills.loadPacket(run(*client, statementBillsStatement(kReceivableAging, QStringLiteral("0001"), partner, kAsOf), state));
        settlements.loadPacket(
            run(*client, statementSettlementsStatement(kReceivableAging, QStringLiteral("0001"), partner, kAsOf), state));
        const PartnerStatement s = buildStatement(kReceivableAging, bills, settlements, QDate(2026, 7, 1), kAsOf);
        benchmark::DoNotOptimize(s.lines.data());
    }
}

}  // namespace

// Each runs for at least 2 s of wall-clock time, reported in milliseconds.
BENCHMARK(BM_ReceivableAgingThroughServer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PartnerStatementThroughServer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char** argv) {
    // Created before any benchmark runs, since the fixture and clients are made inside them.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Only the console table; this program prints no ratios.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
