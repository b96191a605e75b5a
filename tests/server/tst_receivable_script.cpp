// A receivable's whole life, written with the windows' own statements, run through arap-sql --jsonl:
// insert, audit, receipt with settlements, receipt audit and un-audit, receipt delete, un-audit.

#include "support/TestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace arap;
using namespace arap::testing;

namespace {

// Collects requests for arap-sql's JSON-lines mode; each call appends exactly one line, so the
// position of a line in lines is also the position of its answer in the list runJsonl returns.
struct Script {
    QStringList lines;
    // Serialises with Compact so the request object holds no newline; an indented document would
    // be split over several lines and arrive as several requests.
    void op(const QString& name, const QJsonArray& args) {
        lines << QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("op"), name}, {QStringLiteral("args"), args}})
                                       .toJson(QJsonDocument::Compact));
    }
    // The shorthand builders wrap op with fixed argument lists: ExecQuery and OpenQuery carry 0,
    // the SQL text and an empty string, while BeginTrans and CommitTrans carry only 0.
    void exec(const QString& sql) { op(QStringLiteral("ExecQuery"), {0, sql, QString()}); }
    void open(const QString& sql) { op(QStringLiteral("OpenQuery"), {0, sql, QString()}); }
    void begin() { op(QStringLiteral("BeginTrans"), {0}); }
    void commit() { op(QStringLiteral("CommitTrans"), {0}); }
};

// Runs one arap-sql process for the whole script, so every request shares a single server session
// and each BeginTrans/CommitTrans pair brackets the statements between them.
QList<QJsonObject> runJsonl(const QString& server, const QStringList& lines) {
    QProcess p;
    p.start(QStringLiteral(ARAP_BIN_DIR "/arap-sql"), {QStringLiteral("--server"), server, QStringLiteral("--jsonl")});
    // If the program does not start within five seconds, the empty list makes the size comparison
    // in the test fail.
    if (!p.waitForStarted(5000)) return {};
    // All requests are written at once; the final newline ends the last request, and closing the
    // write channel lets the program see end of input and exit.
    p.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    p.closeWriteChannel();
    // The result of the wait is not checked; whatever was printed before thirty seconds ran out is
    // still parsed, and a short answer list then fails the size comparison.
    p.waitForFinished(30000);
    QList<QJsonObject> answers;
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
        if (!l.trimmed().isEmpty()) answers << QJsonDocument::fromJson(l).object();
    return answers;
}

// %1 is the audit procedure and %2 the bill key; the procedure's output parameter is selected
// back, so the answer has one row and one cell, empty when the audit is accepted and holding a
// reason when it is refused.
const QString kAudit = QStringLiteral("declare @tmp varchar(200) exec %1 '%2', '张会计', '2026-12-12', '2026-12-12 09:30:00', @tmp output  select @tmp");

}  // namespace

class TestReceivableScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeLife();
};

void TestReceivableScript::wholeLife() {
    TestServer srv;
    {
        auto c = srv.connect();
        // Vendor VC1, which the receivable and the receipt both name, is written through a direct
        // connection before the script runs, so the script's first statement can refer to it.
        QVERIFY(exec(*c, QStringLiteral("insert into bd_vendorclient (pk_vc, pk_corp, vccode, vcname) values ('VC1', '0001', '01', '客户甲')")));
    }
    const QString ar = QStringLiteral("AR-KEY-1"), rc = QStringLiteral("RC-KEY-1");
    Script s;
    // 0: the receivable, saved new (a quote in the remark is doubled as the window escapes it).
    s.begin();
    // Amount 300 with status '0'; the remark's doubled quote must come back as a single quote in
    // the final row.
    s.exec(QStringLiteral("insert into pr_ar_ar (bizcode,pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,pk_dept,pk_employee,recpdate,mny,"
                          "maturedate,factrecpcode,operator,operatordate,status,remarks) values('','%1','0001','R3-0001','R3','VC1','','',"
                          "'2026-12-01',300,'2026-12-31','F-1','demo','2026-12-01','0','客人''s 房费')").arg(ar));
    s.commit();
    // 3: audit.
    s.begin();
    s.open(kAudit.arg(QStringLiteral("bs_pr_r3_check"), ar));
    s.commit();
    // 6: a receipt of 120 settling it.
    s.begin();
    s.exec(QStringLiteral("insert into pr_ar_gathering (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,pk_dept,pk_employee,recpdate,mny,"
                          "pk_payment,factrecpcode,operator,operatordate,status,remarks) values('%1','0001','R5-0001','R5','VC1','','',"
                          "'2026-12-05',120,'01','','演示用户','2026-12-05','0','')").arg(rc));
    // newid() gives the settlement row its id; the row ties receipt RC-KEY-1 to receivable
    // AR-KEY-1 for 120.
    s.exec(QStringLiteral("insert into pr_gather_ar (bizcode,recpdate,pk_gathering,pk_ar_ar,mny,id) values('','2026-12-05','%1','%2',120,newid())")
               .arg(rc, ar));
    // Raising balamny by 120 leaves 300 - 120 = 180 open, which the list query at script position
    // 11 must report.
    s.exec(QStringLiteral("update pr_ar_ar set balamny=isnull(balamny,0)+120,gatheringmny=isnull(gatheringmny,0)+120,balamnyone=120,"
                          "gatheringmnyone=120 where pk_ar_ar='%1'").arg(ar));
    s.commit();
    // 11: the open list of the receipt window sees 180 left.
    s.open(QStringLiteral("select a.pk_ar_ar, a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye from pr_ar_ar a where a.status=2 and "
                          "a.mny<>isnull(a.balamny,0)+isnull(a.discount,0) and a.pk_corp='0001' and a.pk_vc='VC1'"));
    // 12: audit the receipt and raise the detail ledger.
    s.begin();
    s.open(kAudit.arg(QStringLiteral("bs_pr_R5_check"), rc));
    s.open(QStringLiteral("select pk_ar_ar,mny from pr_gather_ar where pk_gathering='%1'").arg(rc));
    // The detail ledger row is keyed by the receivable, and the read at position 17 expects its
    // balance to be 120 after this.
    s.exec(QStringLiteral("update pr_ar_ardetail set balamny=isnull(balamny,0)+120.0000 where pk_recp='%1'").arg(ar));
    s.commit();
    // 17: the detail ledger.
    s.open(QStringLiteral("select pk_recp, balamny from pr_ar_ardetail where pk_recp='%1'").arg(ar));
    // 18: auditing it again is refused by the procedure.
    s.open(kAudit.arg(QStringLiteral("bs_pr_r5_check"), rc));
    // 19: un-audit the receipt.
    s.begin();
    s.exec(QStringLiteral("update pr_ar_gathering set Status=0,Auditor=null,auditorDate=null where pk_gathering='%1'").arg(rc));
    // Detail rows keyed by the receipt go first, then the receivable's detail balance drops back
    // by 120.
    s.exec(QStringLiteral("delete from pr_ar_ardetail where pk_recp='%1'").arg(rc));
    s.exec(QStringLiteral("update pr_ar_ardetail set balamny=isnull(balamny,0)-(120.0000) where pk_recp='%1'").arg(ar));
    s.commit();
    // 24: delete the receipt, reversing its settlement.
    s.begin();
    // Deletes the receipt, reverses the 120 on the receivable and removes its settlement rows; the
    // counts in the final query depend on all three.
    s.exec(QStringLiteral("delete pr_ar_gathering where pk_gathering='%1'").arg(rc));
    s.exec(QStringLiteral("update pr_ar_ar set balamny=isnull(balamny,0)-(120.0000),gatheringmny=isnull(gatheringmny,0)-(120.0000),"
                          "balamnyone=0,gatheringmnyone=0 where pk_ar_ar='%1'").arg(ar));
    s.exec(QStringLiteral("delete pr_gather_ar where pk_gathering='%1'").arg(rc));
    s.commit();
    // 29: un-audit the receivable.
    s.begin();
    // Un-audit sets the receivable's totals to 0 outright and removes its detail rows, so the
    // final row shows status 0, a null auditor and zero amounts.
    s.exec(QStringLiteral("update pr_ar_ar set Status=0,Auditor=null,auditorDate=null,balamny=0,gatheringmny=0,gatheringmnyone=0,"
                          "balamnyone=0 where pk_ar_ar='%1'").arg(ar));
    s.exec(QStringLiteral("delete from pr_ar_ardetail where pk_recp='%1'").arg(ar));
    s.commit();
    // 33: the final state.
    s.open(QStringLiteral("select status, auditor, balamny, gatheringmny, balamnyone, remarks, "
                          "(select count(*) from pr_gather_ar) n_settle, (select count(*) from pr_ar_ardetail) n_detail "
                          "from pr_ar_ar where pk_ar_ar='%1'").arg(ar));

    const QList<QJsonObject> a = runJsonl(srv.address(), s.lines);
    // One answer per request; a program that stopped early gives fewer answers.
    QCOMPARE(a.size(), s.lines.size());
    for (int i = 0; i < a.size(); ++i) {
        // Position 18 is a second audit that is expected to be refused, so its ok flag is not
        // checked; the refusal is judged by its text below.
        if (i == 18) continue;
        QVERIFY2(a[i].value(QStringLiteral("ok")).toBool(), qPrintable(QStringLiteral("line %1: %2").arg(i).arg(a[i].value("error").toString())));
    }
    // QJsonArray::at out of range yields an undefined value, so on an answer without rows this
    // returns undefined instead of crashing.
    auto firstCell = [&](int i) { return a[i].value(QStringLiteral("rows")).toArray().at(0).toArray().at(0); };
    QCOMPARE(firstCell(3).toString().trimmed(), QString());  // audit accepted
    // Column 1 is ye: 300 - 120 = 180.
    QCOMPARE(a[11].value(QStringLiteral("rows")).toArray().at(0).toArray().at(1).toDouble(), 180.0);
    QCOMPARE(firstCell(12).toString().trimmed(), QString());
    QCOMPARE(a[17].value(QStringLiteral("rows")).toArray().at(0).toArray().at(1).toDouble(), 120.0);
    QVERIFY2(!firstCell(18).toString().trimmed().isEmpty(), "a second audit must be refused with a reason");

    // Columns of the final select are status, auditor, balamny, gatheringmny, balamnyone and
    // remarks, then whole-table counts of settlements and detail rows, so any leftover row in
    // either table fails the test.
    const QJsonArray last = a[33].value(QStringLiteral("rows")).toArray().at(0).toArray();
    QCOMPARE(last.at(0).toInt(), 0);
    QVERIFY(last.at(1).isNull());
    QCOMPARE(last.at(2).toDouble(), 0.0);
    QCOMPARE(last.at(3).toDouble(), 0.0);
    QCOMPARE(last.at(4).toDouble(), 0.0);
    QCOMPARE(last.at(5).toString(), QStringLiteral("客人's 房费"));
    QCOMPARE(last.at(6).toInt(), 0);
    QCOMPARE(last.at(7).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestReceivableScript)
#include "tst_receivable_script.moc"
