#pragma once

#include "client/common/VoucherForm.h"
#include "core/Money.h"

#include <QColor>
#include <QDateTime>
#include <QMetaObject>
#include <QVector>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;
struct ConditionFields;
struct ConditionRow;

// Receivable voucher window: list, header form, settlements.
class Tfrm_ysd_jb : public TVoucherForm {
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
    // The text colour of a list row from its open balance (ye) and settled amount (balamny):
    // green when fully received (ye at most 0.001), black when nothing is received, blue otherwise.
    static QColor RowColor(Money ye, Money balamny);
    // The field captions the advanced query offers, in order.
    static QStringList AdvancedQueryCaptions();
    // What the advanced query composes its condition from: the list's columns and their expressions.
    ConditionFields AdvancedQueryFields() const;
    // The where-text of the advanced query for builder rows (" AND ..." or a single blank, with the
    // "and ( ... )" bracketing when and/or are mixed). Raises on a row that cannot be written.
    QString AdvancedQueryCondition(const QVector<ConditionRow>& rows) const;

    // Whether the window is browsing (New enabled) rather than editing.
    bool isBrowsing() const;
    QString Mode() const { return m_mode; }
    QString CurrentKey() const { return m_currentKey; }
    QString PartnerKey() const { return m_partnerKey; }
    QString DeptKey() const { return m_deptKey; }
    QString EmployeeKey() const { return m_employeeKey; }

    // ---- handlers, named after the component and event they serve ----
    void tbNewClick();
    void tbEditClick();
    void tbDeleteClick();
    void tbSaveClick();
    void tbCancelClick();
    void tbCheckClick();
    void tbUnCheckClick();
    void tbRefreshClick();
    void tbFindClick();
    void N1Click();     // 高级查询
    void N3Click();     // 打印
    void N2Click();     // 预览
    void N9Click();     // 设计
    void EXCEL1Click(); // 输出至EXCEL
    void tbhelpClick();
    void tbExitClick();
    void N4Click();     // 批量审核
    void N7Click();     // 折扣
    void N6Click();     // 查看消费明细
    void DBGridEh1DblClick();  // receive the current receivable
    void DBGridEh1CellClick();
    void SpeedButton5Click();  // partner lookup
    void SpeedButton1Click();  // department lookup
    void SpeedButton2Click();  // employee lookup

    // ---- components, named as the window's designer named them ----
    QFrame* ToolBar1;
    QToolButton* tbNew;
    QToolButton* tbEdit;
    QToolButton* tbDelete;
    QToolButton* tbSave;
    QToolButton* tbCancel;
    QToolButton* tbCheck;
    QToolButton* tbUnCheck;
    QToolButton* tbRefresh;
    QToolButton* tbFind;
    QToolButton* tbPrint;  // "输出"
    QToolButton* tbhelp;
    QToolButton* tbExit;
    QCheckBox* isCompany;
    QMenu* PopupMenuFind;
    QAction* N1;
    QMenu* PopupMenuPrint;
    QAction* N3;
    QAction* N2;
    QAction* N9;
    QAction* EXCEL1;

    QLabel* imgTitle;
    QLabel* lblTitle;
    QLabel* imgCheckEx;

    QFrame* PanelQuery;
    QComboBox* ComboBox1;
    QDateEdit* sdate;
    QDateEdit* edate;
    QComboBox* cb_isaudit;

    QFrame* PanelHeader;
    QDateEdit* DateTimePicker1;  // 单据日期
    QLineEdit* Edit1;            // 单据号
    QLineEdit* Edit2;            // 业务伙伴
    QToolButton* SpeedButton5;
    QLineEdit* Edit3;            // 部门名称
    QToolButton* SpeedButton1;
    QLineEdit* Edit4;            // 员工名称
    QToolButton* SpeedButton2;
    QLineEdit* Edit6;            // 票据号
    QLineEdit* Edit7;            // 应收金额
    QDateEdit* DateTimePicker4;  // 到期日
    QLineEdit* Edit8;            // 制单人
    QDateEdit* DateTimePicker2;  // 制单日期
    QLineEdit* Edit9;            // 审核人
    QDateEdit* DateTimePicker3;  // 审核日期
    QLineEdit* Edit10;           // 备注

    QLabel* LabelLegend;
    QSplitter* Splitter1;
    ClientDataSet* cds_fkd;
    DataGrid* DBGridEh1;
    ClientDataSet* ClientDataSet2;
    DataGrid* DBGridEh2;
    QMenu* PopupMenu1;
    QAction* N4;
    QAction* N5;  // separator after 批量审核
    QAction* N7;
    QAction* N8;  // separator before 查看消费明细
    QAction* N6;
    QFrame* PanelFooter;

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // Keeps the row-change handler detached for a scope and attaches it again on every way out.
    class RowChangeDetached {
    public:
        explicit RowChangeDetached(Tfrm_ysd_jb* w) : m_w(w) { w->detachRowChange(); }
        ~RowChangeDetached() { m_w->attachRowChange(); }
        RowChangeDetached(const RowChangeDetached&) = delete;
        RowChangeDetached& operator=(const RowChangeDetached&) = delete;

    private:
        Tfrm_ysd_jb* m_w;
    };

    void buildLayout();
    void placeTitle();
    // Attaching and detaching the row-change handler (the list's afterScroll).
    void attachRowChange();
    void detachRowChange();
    void rowChange();
    void ShowCurrent();
    void clearHeader();
    void setRowButtons();
    void enterEditing();
    void leaveEditing();
    void setLookupsEnabled(bool on);
    void applyRights();
    void updateContextMenu();
    void setServerDates(bool withRange);
    QString dateCondition() const;
    QString auditCondition() const;
    void openList(const QString& condition);
    void locateKey(const QString& key);
    // The open balance of the current row as the settlements shown count it: MNY - their sum - discount.
    Money restOfCurrent() const;
    // Runs the audit procedure for one key inside the caller's transaction; throws with its refusal.
    void runAudit(const QString& key);
    void printVoucher(int mode);
    bool runShortcut(QToolButton* button, void (Tfrm_ysd_jb::*handler)());
    bool headerKey(QLineEdit* edit, QKeyEvent* e);

    QString m_mode;
    QString m_currentKey;
    QString m_partnerKey;
    QString m_deptKey;
    QString m_employeeKey;
    QMetaObject::Connection m_rowChange;
    bool m_closing = false;
};

}  // namespace arap::client
