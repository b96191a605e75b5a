#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;

// Deposit voucher chooser ("寄存单选择"): the company's deposits with something still in storage.
class Tfrm_selectjcd : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_selectjcd(QWidget* parent = nullptr);

    // The chooser's statement: every deposit of the company with something left, oldest first;
    // `condition` (" and ...") narrows it.
    static QString Statement(const QString& condition = QString());
    // Loads the deposits (the caller's step before showing).
    void LoadDeposits();

    // Whether the user confirmed; the caller then reads the current row of cds_jcd.
    bool Confirmed = false;

    void btnOKClick();
    void btnExitClick();
    void DBGridEh1DblClick();
    void Edit1Enter();  // locate: reload with the chosen column like the text

    ClientDataSet* cds_jcd = nullptr;
    DataGrid* DBGridEh1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExit = nullptr;
    QComboBox* ComboBox1 = nullptr;  // 定位参照
    QLineEdit* Edit1 = nullptr;      // 定位内容(F2)

    // Esc and the close box count as cancelled.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace arap::client
