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

// Receivable voucher window: list, header form, settlements.
class Tfrm_ysd_jb : public TBillVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_ysd_jb(QWidget* parent = nullptr);
    ~Tfrm_ysd_jb() override;

    // The list query up to (not including) the quoted company key.
    static QString ListQuery();
    // The settlements of one receivable, in receipt order.
    static QString SettlementQuery(const QString& receivableKey);
    // The audit batch of one receivable at the given server time.
    static QString AuditStatement(const QString& receivableKey, const QString& auditor, const QDateTime& now);
    // The field captions the advanced query offers, in order.
    static QStringList AdvancedQueryCaptions();
    // What the advanced query composes its condition from: the list's columns and their expressions.
    ConditionFields AdvancedQueryFields() const override;

    // ---- handlers, named after the component and event they serve ----
    void N7Click() { discountClick(); }  // 折扣
    void N6Click();     // 查看消费明细

    // ---- components of this window (the shared ones are declared in the bases) ----
    QToolButton* tbPrint = nullptr;  // "输出"
    QMenu* PopupMenuPrint = nullptr;
    QAction* N5 = nullptr;  // separator after 批量审核
    QAction* N7 = nullptr;
    QAction* N8 = nullptr;  // separator before 查看消费明细
    QAction* N6 = nullptr;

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
