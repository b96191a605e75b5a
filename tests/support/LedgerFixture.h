// Seeding helpers shared by the ledger window tests: the two sides of the ledger (receivables
// settled by receipts, payables settled by payments) as tables of names, bills and settling
// vouchers written through a plain connection, the audit procedures run as another user, the
// host folder the windows read templates from, and the data rows that run a case once per twin.
//
//   QCOMPARE(seedBill(*client, kPayables, {.key = "K1", .number = "A001", .mny = "50.5", .status = "2"}), QString());
//   QCOMPARE(auditVoucher(*client, kPayables.billAudit, "K1", "审核员", today()), QString());
#pragma once

#include "protocol/Client.h"

#include <QString>
#include <QTemporaryDir>

namespace arap::testing {

// The tables and codes that tell one side of the ledger from the other.
struct LedgerSide {
    const char* bills;         // the receivables or payables
    const char* billDetail;    // their detail ledger
    const char* billType;      // a bill's type code
    const char* billAudit;     // the bills' audit procedure
    const char* vouchers;      // the settling receipts or payments
    const char* voucherType;   // their type code
    const char* voucherAudit;  // their audit procedure
    const char* settlements;   // the ties of vouchers to bills
    const char* settledKey;    // a tie's column of the bill's key
    bool settlementsDated;     // whether a tie carries the voucher's date
};
extern const LedgerSide kReceivables;
extern const LedgerSide kPayables;

// Today and yesterday as the database writes dates ("2026-12-13").
QString today();
QString yesterday();

// Runs an audit procedure (`bs_pr_r3_check` and its kin) on the voucher `key` as `auditor`, dated
// `date` at 10:00. Answers the procedure's message: empty when the voucher was audited.
QString auditVoucher(protocol::Client& c, const QString& procedure, const QString& key, const QString& auditor,
                     const QString& date);

// One bill to seed. The status, amounts, department and employee are SQL literals ("null" for none).
struct BillSeed {
    QString key{};
    QString number{};
    QString mny{};
    QString status = QStringLiteral("0");          // "2": audited, with its row in the detail ledger
    QString balamny = QStringLiteral("null");      // settled so far (also written as gatheringmny)
    QString discount = QStringLiteral("null");
    QString made{};                                // voucher, maturity and making date; empty: today
    QString maker = QStringLiteral("u01");         // the operator column
    QString partner = QStringLiteral("VC1");
    QString dept = QStringLiteral("null");
    QString employee = QStringLiteral("null");
};

// Inserts a bill of company 0001 on `side`; an audited one (status 2) also gets its detail
// ledger row with nothing left to settle. Answers the failure, empty on success.
QString seedBill(protocol::Client& c, const LedgerSide& side, const BillSeed& bill);

// Inserts a settling voucher `voucherKey` of partner VC1 dated today (audited by 李四 when
// `audited`) and its tie of `amount` to the bill `billKey`. Answers the failure, empty on success.
QString seedSettlement(protocol::Client& c, const LedgerSide& side, const QString& voucherKey, const QString& billKey,
                       const QString& amount, bool audited);

// A host folder of the test program's own, named by ARAP_HOST_DIR from construction on.
class HostDir {
public:
    HostDir();
    bool isValid() const { return m_dir.isValid(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Empties the folder (each case starts without templates).
    bool reset();
    // Copies the shipped print template `shipped` (a file of report/RTM) into the folder's
    // report/RTM as `as` (`shipped` when empty), replacing what is there.
    bool placeTemplate(const QString& shipped, const QString& as = QString());

private:
    QTemporaryDir m_dir;
};

// Data rows running a case once per twin: a bool column `column`, true on the row `first`.
void addTwinRows(const char* column, const char* first, const char* second);

// Whether the running case's data tag is of the twin `kind` (every tag begins with its twin's kind).
bool runningTwin(const char* kind);

}  // namespace arap::testing
