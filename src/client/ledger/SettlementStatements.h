#pragma once
// The statements the receipt and payment windows send for a settlement voucher, made from the
// voucher held as a value by free functions, so each statement can be read and tested without a
// window. Texts are quoted with their quotes doubled, dates are "yyyy-MM-dd" and amounts go in
// unquoted as exact Money literals, inside parentheses where they follow a minus sign:
//
//   settledBillStatement(c, "K1", Money::parse("-0.05"))
//   == "update pr_ar_ar set balamny=isnull(balamny,0)+(-0.05),gatheringmny=isnull(gatheringmny,0)+(-0.05),"
//      "balamnyone=-0.05,gatheringmnyone=-0.05 where pk_ar_ar='K1'"

#include "client/ledger/SettlementVoucherForm.h"
#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace arap::client {

// A receipt or payment as its window writes it.
struct SettlementVoucher {
    QString key;         // pk_gathering
    QString corp;        // pk_corp
    QString number;      // recpcode
    QString partner;     // pk_vc
    QString dept;        // pk_dept ("" when none)
    QString employee;    // pk_employee ("" when none)
    QDate date;          // recpdate
    Money amount;        // mny: what its settlements add up to
    QString payment;     // pk_payment
    QString factNumber;  // factrecpcode
    QString maker;       // operator
    QDate madeOn;        // operatordate
    QString remarks;     // remarks
};

// ---- the voucher -----------------------------------------------------------------------------------

// "insert into <vouchers> (...) values(...)": a new voucher of the configuration's type, not audited
// (status '0').
QString settlementInsertStatement(const SettlementConfig& config, const SettlementVoucher& voucher);
// "update <vouchers> set ... where pk_gathering=<key>": number, department, employee, payment
// method, the voucher's own number and remarks; amount, partner and settlements stay.
QString settlementUpdateStatement(const SettlementConfig& config, const SettlementVoucher& voucher);
// "delete <vouchers> where pk_gathering=<key>".
QString settlementDeleteStatement(const SettlementConfig& config, const QString& key);
// Whether the voucher is audited ("select 1 ... and status=2"), and its status (0 when null).
QString settlementAuditedQuery(const SettlementConfig& config, const QString& key);
QString settlementStatusQuery(const SettlementConfig& config, const QString& key);
// Whether company `corp` has a voucher numbered `number` already.
QString settlementNumberQuery(const SettlementConfig& config, const QString& corp, const QString& number);

// ---- its settlements ---------------------------------------------------------------------------------

// The settled bills' keys and amounts of a voucher ("select <settled key>,mny from <settlements> ...").
QString settlementLinesQuery(const SettlementConfig& config, const QString& key);
// "delete <settlements> where pk_gathering=<key>".
QString settlementLinesDeleteStatement(const SettlementConfig& config, const QString& key);
// A bill settled by `amount` on save: its settled balance raised, this voucher's share set.
QString settledBillStatement(const SettlementConfig& config, const QString& billKey, const Money& amount);
// A bill's settlement by `amount` taken back on delete: its settled balance lowered, the share cleared.
QString unsettledBillStatement(const SettlementConfig& config, const QString& billKey, const Money& amount);
// The open balances of the bills `billKeys` as they stand inside the save's transaction.
QString openBalancesQuery(const SettlementConfig& config, const QStringList& billKeys);
// A receipt's settlement row: the receivable `line.key` settled by `line.amount`, keeping the
// receivable's business code (`line.extra`) and the receipt's date; its id made by the server.
QString receiptSettlementStatement(const QString& voucherKey, const QDate& voucherDate, const SettlementLine& line);
// A payment's settlement row: the payable `line.key` settled by `line.amount`; its id made by the server.
QString paymentSettlementStatement(const QString& voucherKey, const SettlementLine& line);

// ---- audit, un-audit, discount ---------------------------------------------------------------------

// The audit procedure's batch for the voucher, by `auditor` at the server's `now`; it answers the
// procedure's refusal ("" when audited).
QString settlementAuditStatement(const QString& procedure, const QString& key, const QString& auditor,
                                 const QDateTime& now);
// A settled bill's row in the detail ledger raised (on audit) or lowered (on un-audit) by `amount`.
QString detailSettledStatement(const SettlementConfig& config, const QString& billKey, const Money& amount);
QString detailUnsettledStatement(const SettlementConfig& config, const QString& billKey, const Money& amount);
// Un-auditing: the voucher back to status 0 with its auditor cleared, then its own rows in the
// detail ledger removed (under the configuration's extra condition).
QStringList settlementUnAuditStatements(const SettlementConfig& config, const QString& key);
// A bill's discount set on the bill and on its rows in the detail ledger.
QStringList settlementDiscountStatements(const SettlementConfig& config, const QString& billKey, const Money& discount);

}  // namespace arap::client
