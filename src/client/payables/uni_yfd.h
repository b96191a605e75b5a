#pragma once

#include "client/ledger/BillVoucherForm.h"
#include "core/Money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QToolButton;

namespace arap::client {

struct ConditionFields;

// Payable voucher window: list, header form, settlements.
class Tfrm_yfd_jb : public TBillVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_yfd_jb(QWidget* parent = nullptr);
    ~Tfrm_yfd_jb() override;

    // The list query up to (not including) the quoted company key.
    static QString ListQuery();
    // The payments that settled one payable, in payment order.
    static QString SettlementQuery(const QString& payableKey);
    // The audit batch of one payable at the given server time.
    static QString AuditStatement(const QString& payableKey, const QString& auditor, const QDateTime& now);
    // The field captions the advanced query offers, in order.
    static QStringList AdvancedQueryCaptions();
    // What the advanced query composes its condition from: the list's columns and their expressions.
    ConditionFields AdvancedQueryFields() const override;

    // ---- handlers, named after the component and event they serve ----
    void N6Click() { discountClick(); }  // 折扣
    void N8Click();               // 查询采购明细

    // ---- components of this window (the shared ones are declared in the bases) ----
    QToolButton* tbOutput = nullptr;  // "输出"
    QMenu* PopupMenuOutput = nullptr;
    QAction* N6 = nullptr;  // 折扣
    QAction* N8 = nullptr;  // 查询采购明细

private:
    void buildLayout();
    QString listStatement() const override { return ListQuery(); }
    QString settlementStatement(const QString& key) const override { return SettlementQuery(key); }
    QString auditStatement(const QString& key, const QString& auditor, const QDateTime& now) const override {
        return AuditStatement(key, auditor, now);
    }
    QStringList advancedQueryCaptions() const override { return AdvancedQueryCaptions(); }
    void settleCurrent() override;
    void updateWindowCommands() override;
};

}  // namespace arap::client
