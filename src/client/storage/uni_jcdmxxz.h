#pragma once

#include <QDialog>

class QPushButton;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;

// Item chooser ("物品选择"): ticks the lines of one deposit voucher that are picked up.
class Tfrm_jcdmxxz : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_jcdmxxz(QWidget* parent = nullptr);

    // Loads every line of the deposit voucher, fully picked-up ones included.
    void LoadLines(const QString& depositKey);

    // Whether the user confirmed a non-empty list; the caller then takes the rows ticked "Y".
    bool Confirmed = false;

    void btnOKClick();
    void btnExitClick();
    void btnSelectAllClick();  // 全选
    void btnInvertClick();     // 反选
    // Ticks or unticks the current row.
    void toggleCurrent();
    // Every row ticked when something of it remains, unticked otherwise; back to the first row.
    void tickRemaining();

    // Esc and the close box count as cancelled.
    void reject() override;

    ClientDataSet* cds_mx = nullptr;
    DataGrid* DBGridEh1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnInvert = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTick(const QString& value);
};

}  // namespace arap::client
