// The two backends side by side: the receivable list over 10,000 receivables and keyed updates
// inside one transaction, through an arap-server on the embedded database and through one on
// PostgreSQL (when ARAP_TEST_PG names a database the benchmark may make others from, as in the
// tests), each PostgreSQL figure beside its SQLite one measured in the same run.

#include "Ratios.h"
#include "ReceivableList.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace arap;
using testing::TestBackend;

namespace {

// A server of the given backend with 10,000 receivables and their master data, made once.
testing::TestServer& fixture(TestBackend backend) {
    static std::map<TestBackend, testing::TestServer*> servers;
    testing::TestServer*& srv = servers[backend];
    if (srv) return *srv;
    srv = new testing::TestServer(backend, false, 15000);
    auto db = srv->direct();
    db->begin();
    bench::seedReceivables(db.get());
    db->commit();
    // PostgreSQL plans from its statistics; a site's database has them, a fresh one not yet.
    if (backend == TestBackend::Postgres) db->execute(QStringLiteral("analyze"));
    return *srv;
}

void receivableList(benchmark::State& state, TestBackend backend) {
    auto client = fixture(backend).connect();
    bench::listThroughServer(state, *client);
}

// A receipt's settlement update, one round trip each, inside one client transaction.
void keyedUpdates(benchmark::State& state, TestBackend backend) {
    auto client = fixture(backend).connect();
    bench::keyedUpdatesThroughServer(state, *client);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));  // session log lines
    struct Backend {
        TestBackend backend;
        const char* name;
    };
    std::vector<Backend> backends{{TestBackend::Sqlite, "sqlite"}};
    if (testing::pgTestMode()) backends.push_back({TestBackend::Postgres, "postgresql"});
    else std::printf("PostgreSQL skipped: ARAP_TEST_PG is not set (scripts/bench.sh sets it under pg_virtualenv)\n");
    // Five repetitions each; the ratios use their medians.
    for (const Backend& b : backends) {
        benchmark::RegisterBenchmark((std::string("BM_ReceivableList/") + b.name).c_str(), receivableList, b.backend)
            ->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_KeyedUpdatesInOneTransaction/") + b.name).c_str(), keyedUpdates, b.backend)
            ->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();
    }
    return bench::runWithRatios(&argc, argv,
                                {{"list: PostgreSQL / SQLite", "BM_ReceivableList/postgresql", "BM_ReceivableList/sqlite", 0},
                                 {"keyed update: PostgreSQL / SQLite", "BM_KeyedUpdatesInOneTransaction/postgresql",
                                  "BM_KeyedUpdatesInOneTransaction/sqlite", 0}});
}
