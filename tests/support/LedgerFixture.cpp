/*
 * Seeds the ledger tests' database and host folder. The two side constants pair each side's bill,
 * detail, voucher and tie tables with their type codes and audit procedures. The seeding helpers
 * build INSERT text by substitution and send it through run(), so each answers an empty string on
 * success and the failure with its statement otherwise. HostDir points ARAP_HOST_DIR at a
 * temporary folder and copies print templates into it. The twin helpers make and recognise data
 * rows that run one case per twin.
 */
#include "support/LedgerFixture.h"

#include "support/TestServer.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace arap::testing {

// Fields follow LedgerSide's order; the trailing true makes receipt ties carry a date column.
const LedgerSide kReceivables{"pr_ar_ar",        "pr_ar_ardetail", "R3",       "bs_pr_r3_check", "pr_ar_gathering",
                              "R5",              "bs_pr_r5_check", "pr_gather_ar", "pk_ar_ar",    true};
// The trailing false sends payables ties through the undated insert in seedSettlement().
const LedgerSide kPayables{"pr_ap_ap",        "pr_ap_apdetail", "R4",       "bs_pr_r4_check", "pr_ap_gathering",
                           "R6",              "bs_pr_r6_check", "pr_gather_ap", "pk_ap_ap",    false};

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
QString yesterday() { return QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")); }

QString auditVoucher(protocol::Client& c, const QString& procedure, const QString& key, const QString& auditor,
                     const QString& date) {
    // %4 fills both the date argument and the '<date> 10:00:00' timestamp; the procedure's message
    // comes back in @tmp, which the trailing select reads.
    const ResultSet rs = query(c, QStringLiteral("declare @tmp varchar(200) exec %1 '%2', '%3', '%4', '%4 10:00:00', "
                                                 "@tmp output  select @tmp")
                                      .arg(procedure, key, auditor, date));
    // A missing row yields a non-empty text naming the procedure, so a test expecting an empty
    // answer fails.
    if (rs.rows.isEmpty() || rs.rows[0].isEmpty()) return QStringLiteral("no answer from ") + procedure;
    // Trimmed so a message of blanks compares equal to the empty success answer.
    return rs.rows[0][0].toString().trimmed();
}

namespace {

QString run(protocol::Client& c, const QString& statement) {
    QString err;
    if (exec(c, statement, &err)) return QString();
    // exec can fail without a message; "nothing written" stands in, and the statement is appended
    // for diagnosis.
    return (err.isEmpty() ? QStringLiteral("nothing written") : err) + QStringLiteral("\n") + statement;
}

}  // namespace

QString seedBill(protocol::Client& c, const LedgerSide& side, const BillSeed& b) {
    const QString made = b.made.isEmpty() ? today() : b.made;
    // A single arg() call takes at most nine values, so %10 to %13 are filled by the chained
    // calls. %8 fills recpdate, maturedate and operatordate, and %12 fills both balamny and
    // gatheringmny.
    QString failure = run(c, QStringLiteral("insert into %1 (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,pk_dept,"
                                            "pk_employee,recpdate,mny,maturedate,operator,operatordate,status,balamny,"
                                            "gatheringmny,discount) values('%2','0001','%3','%4','%5',%6,%7,'%8',%9,"
                                            "'%8','%10','%8',%11,%12,%12,%13)")
                                 .arg(QLatin1String(side.bills), b.key, b.number, QLatin1String(side.billType),
                                      b.partner, b.dept, b.employee, made, b.mny)
                                 .arg(b.maker)
                                 .arg(b.status)
                                 .arg(b.balamny, b.discount));
    // Only the exact literal "2" adds a detail row; any other status stops after the bill.
    if (!failure.isEmpty() || b.status != QLatin1String("2")) return failure;
    // The detail row has balamny 0. A discount of "null" is written as 0, e.g. discount "null"
    // gives 0, while "1.5" stays 1.5.
    return run(c, QStringLiteral("insert into %1 (pk_corp,pk_recp,recptypecode,recpcode,mny,balamny,discount) "
                                 "values('0001','%2','%3','%4',%5,0,%6)")
                      .arg(QLatin1String(side.billDetail), b.key, QLatin1String(side.billType), b.number, b.mny,
                           b.discount == QLatin1String("null") ? QStringLiteral("0") : b.discount));
}

QString seedSettlement(protocol::Client& c, const LedgerSide& side, const QString& voucherKey, const QString& billKey,
                       const QString& amount, bool audited) {
    // Audited vouchers get status 2 and the quoted auditor; others get status 0 and an SQL null
    // auditor.
    const QString failure =
        run(c, QStringLiteral("insert into %1 (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,recpdate,mny,status,"
                              "auditor) values('%2','0001','%2','%3','VC1','%4',%5,%6,%7)")
                   .arg(QLatin1String(side.vouchers), voucherKey, QLatin1String(side.voucherType), today(), amount)
                   .arg(audited ? 2 : 0)
                   .arg(audited ? QStringLiteral("'李四'") : QStringLiteral("null")));
    if (!failure.isEmpty()) return failure;
    // Dated ties also get today's date as recpdate.
    if (side.settlementsDated)
        return run(c, QStringLiteral("insert into %1 (pk_gathering,%2,mny,recpdate) values('%3','%4',%5,'%6')")
                          .arg(QLatin1String(side.settlements), QLatin1String(side.settledKey), voucherKey, billKey,
                               amount, today()));
    return run(c, QStringLiteral("insert into %1 (pk_gathering,%2,mny) values('%3','%4',%5)")
                      .arg(QLatin1String(side.settlements), QLatin1String(side.settledKey), voucherKey, billKey,
                           amount));
}

HostDir::HostDir() {
    // The variable is set only when the temporary folder was created.
    if (m_dir.isValid()) qputenv("ARAP_HOST_DIR", m_dir.path().toUtf8());
}

bool HostDir::reset() {
    // Removes the whole tree, then answers whether the folder could be made again.
    QDir(m_dir.path()).removeRecursively();
    return QDir().mkpath(m_dir.path());
}

bool HostDir::placeTemplate(const QString& shipped, const QString& as) {
    if (!QDir().mkpath(filePath(QStringLiteral("report/RTM")))) return false;
    const QString to = filePath(QStringLiteral("report/RTM/") + (as.isEmpty() ? shipped : as));
    // QFile::copy does not overwrite, so any existing file is removed first.
    QFile::remove(to);
    // The source path is fixed at build time by ARAP_SOURCE_DIR.
    return QFile::copy(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM/") + shipped, to);
}

void addTwinRows(const char* column, const char* first, const char* second) {
    QTest::addColumn<bool>(column);
    QTest::newRow(first) << true;
    QTest::newRow(second) << false;
}

bool runningTwin(const char* kind) {
    // A prefix match, so every tag starting with `kind` counts as that twin.
    return QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String(kind));
}

}  // namespace arap::testing
