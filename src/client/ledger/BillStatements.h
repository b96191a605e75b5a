#pragma once
// The statements the receivable and payable windows send for a bill, made from the bill held as a
// value by free functions, so each statement can be read and tested without a window.

#include "client/ledger/BillVoucherForm.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace arap::client {

// A bill as the receivable and payable windows write it.
struct BillVoucher {
    QString key;         // pk_ar_ar
    QString corp;        // pk_corp
    QString number;      // recpcode
    QString partner;     // pk_vc
    QString dept;        // pk_dept ("" when none)
    QString employee;    // pk_employee ("" when none)
    QDate date;          // recpdate
    QString amount;      // mny: a number literal already checked ("120.5", "-3")
    QDate matureDate;    // maturedate
    QString factNumber;  // factrecpcode
    QString maker;       // operator
    QDate madeOn;        // operatordate
    QString remarks;     // remarks
};

// "insert into <table> (...) values(...)": a new bill of the configuration's type, not audited
// (status 0); texts quoted, dates "yyyy-MM-dd", the amount unquoted; a blank bizcode first when the
// configuration inserts one.
QString billInsertStatement(const BillConfig& config, const BillVoucher& bill);
// "update <table> set ... where pk_ar_ar=<key>": number, partner (unless the configuration fixes it
// on edit), department, employee, amount, the bill's own number and remarks.
QString billUpdateStatement(const BillConfig& config, const BillVoucher& bill);
// "delete <table> where pk_ar_ar=<key>".
QString billDeleteStatement(const BillConfig& config, const QString& key);
// Un-auditing: the bill back to status 0 with auditor and balances cleared, then its rows in the
// detail ledger removed.
QStringList billUnAuditStatements(const BillConfig& config, const QString& key);
// The discount (a checked number literal) on the bill and on its rows in the detail ledger.
QStringList billDiscountStatements(const BillConfig& config, const QString& key, const Money& amount);

}  // namespace arap::client
