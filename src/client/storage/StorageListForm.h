#pragma once
// What the deposit list and the pick-up list have in common: the title band, the tool bar (output,
// find, navigation, help, exit), the filter row, the two pages (vouchers with the lines of the
// current one, and one row per line), Find, the refresh after a voucher window closes, opening a
// voucher by double-click, leaving through "退出" into a voucher window, printing and export.
//
// A list passes its StorageListConfig (a const table next to its twin's) to the base constructor;
// everything that differs between the two lists is in that table, except the deposit list's
// pick-up command, which that list adds itself.

#include "client/common/VoucherForm.h"

#include <QMetaObject>
#include <QString>
#include <QVector>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;
class TStorageVoucherForm;

// One column of a list grid.
struct ListColumn {
    const char* field;
    const char* title;  // nullptr: the field name is the title
    int width = 0;      // 0: the field's own width
    bool quantity = false;  // shown "0.00"
    bool sum = false;
    bool count = false;  // the footer counts the rows
};

// One item of the field drop-down: the column the pattern is matched against on each page
// (voucherColumn nullptr: the item is offered on the line page only; such items come last).
struct ListFilterItem {
    const char* title;
    const char* voucherColumn;
    const char* lineColumn;
};

// The data that tells the deposit list from the pick-up list.
struct StorageListConfig {
    const char* objectName;  // "frm_consignlist"
    const char* caption;     // "寄存单"
    // The Find statements up to the company key: "... where <table>.pk_corp=".
    const char* voucherSelect;
    const char* lineSelect;
    const char* order;   // " order by ..."
    bool tmpBatch;       // the rows go into #tmp (#tmpmx on the line page) and come back through the batch's last select
    const char* currentLines;     // the lines of one voucher, followed by its quoted key
    const char* existsStatement;  // a row when the voucher still exists, followed by its quoted key
    bool coloured;       // rows in the colour of the pick-up progress, with the legend
    bool daysFilter;     // the "领取有效天数" filter
    QVector<ListFilterItem> filterItems;
    QVector<ListColumn> voucherColumns;
    QVector<ListColumn> currentLineColumns;
    QVector<ListColumn> lineColumns;
    // A voucher window of the list's kind (not yet shown).
    TStorageVoucherForm* (*newVoucherWindow)(QWidget* parent);
};

// A storage voucher list: deposit vouchers or pick-up vouchers.
class TStorageListForm : public TVoucherForm {
    Q_OBJECT
public:
    TStorageListForm(const StorageListConfig& config, QWidget* parent = nullptr);
    ~TStorageListForm() override;

    const StorageListConfig& config() const { return m_config; }
    // The statement of the last voucher Find that succeeded (run again after a window closes).
    QString LastVoucherQuery() const { return m_lastQuery; }
    // The like pattern of a typed value: "%" and "_" match as in SQL, everything else (quotes and
    // "[" included) stands for itself.
    static QString LikePattern(const QString& typed);

    // ---- handlers ----
    void tbFindClick();
    void tbFirstClick();
    void tbPriorClick();
    void tbNextClick();
    void tbLastClick();
    void tbExitClick();
    void DBGridEh1DblClick();
    void N1Click();  // 打印(&P)
    void N2Click();  // 预览(&V)
    void N3Click();  // 输出(&E)
    void PageControl1Change();

    // ---- components ----
    QLabel* imgTitle = nullptr;
    QFrame* ToolBar1 = nullptr;
    QToolButton *tbOutput = nullptr, *tbFind = nullptr, *tbFirst = nullptr, *tbPrior = nullptr, *tbNext = nullptr,
                *tbLast = nullptr, *tbhelp = nullptr, *tbExit = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr;
    QFrame* PanelFilter = nullptr;
    QComboBox* ComboBox1 = nullptr;  // 查询条件
    QLineEdit* Edit1 = nullptr;      // 查询值
    QCheckBox* CheckBox1 = nullptr;  // 领取有效天数
    QComboBox* ComboBox2 = nullptr;  // <, >, =
    QLineEdit* Edit2 = nullptr;      // days
    QLabel* Label3 = nullptr;        // legend of the row colours
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // 单据列表
    QWidget* TabSheet2 = nullptr;  // 明细列表
    QSplitter* Splitter1 = nullptr;
    DataGrid* DBGridEh1 = nullptr;  // vouchers
    DataGrid* DBGridEh2 = nullptr;  // lines of the current voucher
    DataGrid* DBGridEh3 = nullptr;  // one row per line
    ClientDataSet* cds_list = nullptr;
    ClientDataSet* cds_mx = nullptr;
    ClientDataSet* cds_detail = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void FormShow() override;

    // The key of the current voucher row; empty when the list is empty.
    QString currentKey() const;
    // Shows a window made by `make` modally on top of the list (with the windows that take its
    // place), then runs the last voucher query again and goes back to the voucher `returnTo`
    // (the first row when it is gone). A failure to make or show the window is reported and the
    // list is refreshed all the same.
    void showOnTop(const std::function<TVoucherForm*()>& make, const QString& returnTo);

    const StorageListConfig& m_config;

private:
    void buildWindow();
    DataGrid* makeGrid(QWidget* parent, const char* name, const QVector<ListColumn>& columns, ClientDataSet* ds);
    bool linesPage() const;
    ClientDataSet* activeDataSet() const;
    DataGrid* activeGrid() const;
    // Loads the voucher rows with the scroll reaction off (the caller loads the lines after);
    // false, the user told, on failure.
    bool loadVouchers(const QString& sql);
    void loadCurrentLines();
    void attachScroll();
    void detachScroll();
    void reportFailure();
    void printActive(bool now);

    QString m_lastQuery;
    QMetaObject::Connection m_scroll;
};

}  // namespace arap::client
