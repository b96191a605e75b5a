// What the bookkeeper waits for, measured through the real windows (offscreen) against an
// arap-server process of its own, so the memory figures are the host's alone:
//   - the receivable window opened on 10,000 and 100,000 of today's receivables, list painted,
//     against the list query alone into a dataset; the host's resident memory with the list open;
//     the memory kept by each open/close of the window over 50 cycles and over the 50 after them;
//   - the receipt window: a partner with 1,000 open receivables chosen (grid filled) and that
//     receipt saved, against the open-receivable query alone;
//   - the batch audit of 1,000 receivables, and of a 10,000-row list with 1,000 to audit, against
//     the list query alone.

#include "Ratios.h"
#include "client/common/StringGrid.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/receivables/uni_skd.h"
#include "client/receivables/uni_ysd.h"
#include "core/ClientDataSet.h"
#include "server/sqlite/SqliteBackend.h"
#include "support/ScriptedUi.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

using namespace arap;
using namespace arap::client;

namespace {

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// Resident memory of this process (the host), in MiB.
double residentMiB() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Heap memory in use by this process (allocated and not yet freed, large blocks mapped on their
// own included), in KiB.
double heapInUseKiB() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1024.0;
}

// A company database and the arap-server process serving it.
class ServerProcess {
public:
    // `seed` fills the fresh database before the server starts.
    explicit ServerProcess(const std::function<void(server::DbConnection&)>& seed) {
        m_path = m_dir.filePath(QStringLiteral("company.db"));
        server::SqliteDatabase::create(m_path, false);
        {
            auto db = server::SqliteDatabase::connect(m_path);
            db->begin();
            seed(*db);
            db->commit();
        }
        const QString portFile = m_dir.filePath(QStringLiteral("port"));
        m_proc.setStandardOutputFile(QProcess::nullDevice());
        m_proc.setStandardErrorFile(QProcess::nullDevice());
        m_proc.start(QStringLiteral(ARAP_SERVER_BIN),
                     {QStringLiteral("--db"), m_path, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--port-file"), portFile});
        for (int i = 0; i < 600 && !QFile::exists(portFile); ++i) QThread::msleep(50);
        QThread::msleep(50);
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) m_port = f.readAll().trimmed().toUShort();
    }
    ~ServerProcess() {
        m_proc.terminate();
        m_proc.waitForFinished(10000);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    bool ok() const { return m_port != 0; }
    std::unique_ptr<server::DbConnection> direct() const { return server::SqliteDatabase::connect(m_path); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QProcess m_proc;
    quint16 m_port = 0;
};

void seedMasterData(server::DbConnection& db) {
    db.execute(QStringLiteral("insert into pub_operator (operatorid,name) values('u01','张三')"), {});
    db.execute(QStringLiteral("insert into bd_vctype (pk_vctype,pk_corp,vctypecode,vctypename,sealflag) values "
                              "('VT1','0001','01','客户','N')"), {});
    for (int i = 0; i < 200; ++i)
        db.execute(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,pk_vctype,vcflag,sealflag) "
                                  "values (?,'0001',?,?,'VT1','C','N')"),
                   {QStringLiteral("VC%1").arg(i), QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                    QStringLiteral("客户%1").arg(i)});
    db.execute(QStringLiteral("insert into bd_payment (pk_corp,paymentcode,paymentname,paymenttype,sealflag) values "
                              "('0001','01','现金',0,'N')"), {});
}

// `count` receivables made today; the first `audited` of them audited (with their detail rows);
// every `partnerEvery`-th of the others belongs to partner VC0 when partnerEvery > 0.
void seedReceivables(server::DbConnection& db, int count, int audited, bool onePartner = false) {
    const QString day = today();
    for (int i = 0; i < count; ++i) {
        const bool isAudited = i < audited;
        const QString key = QStringLiteral("AR%1").arg(i);
        const QString number = QStringLiteral("R3%1").arg(i, 8, 10, QLatin1Char('0'));
        const double mny = 100.0 + (i % 997) * 1.25;
        db.execute(QStringLiteral("insert into pr_ar_ar (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,recpdate,mny,"
                                  "maturedate,operator,operatordate,status,auditor,auditordate,remarks) "
                                  "values (?,'0001',?,'R3',?,?,?,?,'u01',?,?,?,?,?)"),
                   {key, number, onePartner ? QStringLiteral("VC0") : QStringLiteral("VC%1").arg(i % 200), day, mny, day, day,
                    isAudited ? 2 : 0, isAudited ? QVariant(QStringLiteral("审核员")) : QVariant(),
                    isAudited ? QVariant(day) : QVariant(), QStringLiteral("房费挂账 %1").arg(i)});
        if (isAudited)
            db.execute(QStringLiteral("insert into pr_ar_ardetail (pk_corp,pk_recp,recptypecode,recpcode,mny,balamny,discount) "
                                      "values ('0001',?,'R3',?,?,0,0)"),
                       {key, number, mny});
    }
}

// The data module connected to the server, user u01 of company 0001 logged in, a scripted driver.
struct Session {
    std::unique_ptr<TDMMain> dm;
    std::unique_ptr<testing::ScriptedUi> ui;
    explicit Session(const QString& address) {
        dm = std::make_unique<TDMMain>();
        dm->SC_Client->Host = address;
        dm->SC_Client->setConnected(true);
        SystemInfomation& si = sysInfo();
        si.CorpKey = QStringLiteral("0001");
        si.UserCode = QStringLiteral("u01");
        si.UserName = QStringLiteral("张三");
        si.RightList = QStringLiteral("WQMH");
        si.ProductCode = QString();
        si.HeadCorpKey.clear();
        loginContext().MoneyDecimals = 2;
        ui = std::make_unique<testing::ScriptedUi>();
    }
};

// Shows a window and waits until it has been painted.
void showPainted(QWidget* w) {
    w->show();
    if (!QTest::qWaitForWindowExposed(w)) qWarning("window not exposed");
    w->repaint();
    QCoreApplication::processEvents();
}

QString listStatement() {
    return Tfrm_ysd_jb::ListQuery() + QStringLiteral("'0001' and a.operatordate between '") + today() +
           QStringLiteral("' and '") + today() + QStringLiteral("' order by a.recpdate,a.recpcode");
}

ServerProcess& listServer(int rows) {
    static std::map<int, std::unique_ptr<ServerProcess>> servers;
    auto& s = servers[rows];
    if (!s) s = std::make_unique<ServerProcess>([rows](server::DbConnection& db) {
        seedMasterData(db);
        seedReceivables(db, rows, rows / 2);
    });
    return *s;
}

// ---- the receivable list ---------------------------------------------------------------------

void BM_ReceivableWindowOpen(benchmark::State& state) {
    const int rows = int(state.range(0));
    ServerProcess& srv = listServer(rows);
    Session session(srv.address());
    double rss = 0;
    for (auto _ : state) {
        auto w = std::make_unique<Tfrm_ysd_jb>();
        showPainted(w.get());
        if (w->cds_fkd->recordCount() != rows) {
            state.SkipWithError("the list does not hold every receivable");
            break;
        }
        state.PauseTiming();
        rss = residentMiB();
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["host_MiB"] = rss;
}

void BM_ReceivableListQuery(benchmark::State& state) {
    const int rows = int(state.range(0));
    ServerProcess& srv = listServer(rows);
    Session session(srv.address());
    double rss = 0;
    for (auto _ : state) {
        ClientDataSet ds;
        OpenSQL(ds, listStatement());
        if (ds.recordCount() != rows) {
            state.SkipWithError("the list query does not answer every receivable");
            break;
        }
        state.PauseTiming();
        rss = residentMiB();  // the list in a dataset, no window
        state.ResumeTiming();
    }
    state.counters["host_MiB"] = rss;
}

// Memory the host keeps after each open/close of the receivable window (10,000 rows listed),
// over 50 cycles after a first five that warm the caches up.
void BM_ReceivableWindowOpenClose50(benchmark::State& state) {
    ServerProcess& srv = listServer(10000);
    Session session(srv.address());
    double keptKiB = 0;
    double heapKeptKiB = 0;
    double laterHeapKeptKiB = 0;
    for (auto _ : state) {
        auto cycle = [] {
            auto w = std::make_unique<Tfrm_ysd_jb>();
            showPainted(w.get());
            w->close();
            w.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        };
        for (int i = 0; i < 5; ++i) cycle();
        const double before = residentMiB();
        const double heapBefore = heapInUseKiB();
        for (int i = 0; i < 50; ++i) cycle();
        keptKiB = (residentMiB() - before) * 1024.0 / 50.0;
        heapKeptKiB = (heapInUseKiB() - heapBefore) / 50.0;
        const double heapLater = heapInUseKiB();
        for (int i = 0; i < 50; ++i) cycle();
        laterHeapKeptKiB = (heapInUseKiB() - heapLater) / 50.0;
    }
    // Resident growth with the heap in use beside it: resident memory that grows while the heap
    // in use does not is freed memory the allocator keeps, not objects the window leaves behind.
    // Most of the heap kept over the first 50 cycles is Qt's shared pixmap cache filling up to its
    // limit (10 MiB): the style caches drawn header sections and date boxes under a key holding the
    // widget's palette, and a widget given colours of its own gets a palette of its own, so each
    // window's drawings are new entries. Once the cache is full the next 50 cycles show what the
    // window keeps beyond it.
    state.counters["kept_KiB_per_cycle"] = keptKiB;
    state.counters["heap_kept_KiB_per_cycle"] = heapKeptKiB;
    state.counters["heap_kept_KiB_per_later_cycle"] = laterHeapKeptKiB;
}

// ---- the receipt of 1,000 settlements ----------------------------------------------------------

constexpr int kOpenReceivables = 1000;

ServerProcess& receiptServer() {
    static std::unique_ptr<ServerProcess> s;
    if (!s) s = std::make_unique<ServerProcess>([](server::DbConnection& db) {
        seedMasterData(db);
        seedReceivables(db, kOpenReceivables, kOpenReceivables, true);
    });
    return *s;
}

void resetReceipts(ServerProcess& srv) {
    auto db = srv.direct();
    db->begin();
    db->execute(QStringLiteral("delete from pr_gather_ar"), {});
    db->execute(QStringLiteral("delete from pr_ar_gathering"), {});
    db->execute(QStringLiteral("update pr_ar_ar set balamny=null,gatheringmny=null,balamnyone=null,gatheringmnyone=null"), {});
    db->commit();
}

void pick(testing::ScriptedUi& ui, QToolButton* button, const QString& column, const QString& key) {
    ui.onDialog([column, key](QDialog* d) {
        auto* g = static_cast<Tfrm_GGCZ*>(d);
        if (!g->DataSet()->locate(column, key)) return int(QDialog::Rejected);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return d->result();
    });
    QTest::mouseClick(button, Qt::LeftButton);
}

// A new receipt with the partner chosen: its open receivables fill the grid.
void newReceiptForPartner(Tfrm_skd_jb& w, testing::ScriptedUi& ui) {
    QTest::mouseClick(w.tbNew, Qt::LeftButton);
    pick(ui, w.SpeedButton5, QStringLiteral("pk_vc"), QStringLiteral("VC0"));
}

void BM_ReceiptGridFilled(benchmark::State& state) {
    ServerProcess& srv = receiptServer();
    resetReceipts(srv);
    Session session(srv.address());
    auto w = std::make_unique<Tfrm_skd_jb>();
    showPainted(w.get());
    for (auto _ : state) {
        newReceiptForPartner(*w, *session.ui);
        if (w->sg1->rowCount() < kOpenReceivables + 1) {
            state.SkipWithError("the grid does not hold every open receivable");
            break;
        }
        state.PauseTiming();
        QTest::mouseClick(w->tbCancel, Qt::LeftButton);
        state.ResumeTiming();
    }
}

void BM_ReceiptSaved(benchmark::State& state) {
    ServerProcess& srv = receiptServer();
    Session session(srv.address());
    auto w = std::make_unique<Tfrm_skd_jb>();
    showPainted(w.get());
    for (auto _ : state) {
        state.PauseTiming();
        resetReceipts(srv);
        newReceiptForPartner(*w, *session.ui);
        pick(*session.ui, w->SpeedButton3, QStringLiteral("paymentcode"), QStringLiteral("01"));
        session.ui->clear();
        state.ResumeTiming();
        QTest::mouseClick(w->tbSave, Qt::LeftButton);
        state.PauseTiming();
        if (srv.direct()->query(QStringLiteral("select count(*) from pr_gather_ar")).rows.value(0).value(0).toInt() != kOpenReceivables) {
            state.SkipWithError(qPrintable(QStringLiteral("the receipt was not saved whole: ") + session.ui->texts().join(QLatin1Char('|'))));
            break;
        }
        state.ResumeTiming();
    }
}

void BM_OpenReceivablesQuery(benchmark::State& state) {
    ServerProcess& srv = receiptServer();
    resetReceipts(srv);
    Session session(srv.address());
    // What the grid is filled from: the partner's audited receivables not fully settled.
    const QString sql = QStringLiteral(
        "select a.pk_ar_ar,a.recpcode,a.recpdate,a.mny,isnull(a.balamny,0) balamny,isnull(a.discount,0) discount,"
        "a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,a.bizcode,a.remarks from pr_ar_ar a where a.pk_corp='0001' "
        "and a.pk_vc='VC0' and a.status=2 and a.mny-isnull(a.balamny,0)-isnull(a.discount,0)<>0 order by a.recpdate,a.recpcode");
    for (auto _ : state) {
        ClientDataSet ds;
        OpenSQL(ds, sql);
        if (ds.recordCount() != kOpenReceivables) {
            state.SkipWithError("the open receivables are not all there");
            break;
        }
    }
}

// ---- batch audit -----------------------------------------------------------------------------

// range(0): rows listed; 1,000 of them not audited.
ServerProcess& auditServer(int rows) {
    static std::map<int, std::unique_ptr<ServerProcess>> servers;
    auto& s = servers[rows];
    if (!s) s = std::make_unique<ServerProcess>([rows](server::DbConnection& db) {
        seedMasterData(db);
        seedReceivables(db, rows, rows - 1000);
    });
    return *s;
}

void resetAudits(ServerProcess& srv, int rows) {
    auto db = srv.direct();
    db->begin();
    db->execute(QStringLiteral("update pr_ar_ar set status=0,auditor=null,auditordate=null where cast(substr(pk_ar_ar,3) as integer)>=?"),
                {rows - 1000});
    db->execute(QStringLiteral("delete from pr_ar_ardetail where cast(substr(pk_recp,3) as integer)>=?"), {rows - 1000});
    db->commit();
}

void BM_BatchAudit(benchmark::State& state) {
    const int rows = int(state.range(0));
    ServerProcess& srv = auditServer(rows);
    Session session(srv.address());
    for (auto _ : state) {
        state.PauseTiming();
        resetAudits(srv, rows);
        auto w = std::make_unique<Tfrm_ysd_jb>();
        showPainted(w.get());
        session.ui->clear();
        state.ResumeTiming();
        w->N4->trigger();
        state.PauseTiming();
        const int audited = srv.direct()->query(QStringLiteral("select count(*) from pr_ar_ar where status=2")).rows.value(0).value(0).toInt();
        if (audited != rows) {
            state.SkipWithError(qPrintable(QStringLiteral("not every receivable was audited: ") + session.ui->texts().join(QLatin1Char('|'))));
            break;
        }
        w.reset();
        state.ResumeTiming();
    }
}

void BM_AuditListQuery(benchmark::State& state) {
    const int rows = int(state.range(0));
    ServerProcess& srv = auditServer(rows);
    Session session(srv.address());
    double rss = 0;
    for (auto _ : state) {
        ClientDataSet ds;
        OpenSQL(ds, listStatement());
        if (ds.recordCount() != rows) {
            state.SkipWithError("the list query does not answer every receivable");
            break;
        }
        state.PauseTiming();
        rss = residentMiB();  // the list in a dataset, no window
        state.ResumeTiming();
    }
    state.counters["host_MiB"] = rss;
}

}  // namespace

// Window figures are seconds long: three runs each, the mean reported.
BENCHMARK(BM_ReceivableWindowOpen)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReceivableListQuery)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReceivableWindowOpenClose50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReceiptGridFilled)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReceiptSaved)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenReceivablesQuery)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchAudit)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AuditListQuery)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\nqt.qpa.*=false"));
    return bench::runWithRatios(
        &argc, argv,
        {{"window on 10,000 rows / list query", "BM_ReceivableWindowOpen/10000", "BM_ReceivableListQuery/10000", 0},
         {"window on 100,000 rows / list query", "BM_ReceivableWindowOpen/100000", "BM_ReceivableListQuery/100000", 0},
         {"receipt grid filled / open-receivable query", "BM_ReceiptGridFilled", "BM_OpenReceivablesQuery", 0},
         {"receipt saved / open-receivable query", "BM_ReceiptSaved", "BM_OpenReceivablesQuery", 0},
         {"batch audit of 1,000 / 1,000-row list query", "BM_BatchAudit/1000", "BM_AuditListQuery/1000", 0},
         {"batch audit 1,000 of 10,000 / 10,000-row list query", "BM_BatchAudit/10000", "BM_AuditListQuery/10000", 0}});
}
