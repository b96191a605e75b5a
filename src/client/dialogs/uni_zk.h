#pragma once
// The discount entry dialog: one edit box for a discount amount, OK and Cancel.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace arap::client {

// Discount entry dialog ("折扣输入"): collects the amount; the calling window converts and stores it.
class Tfrm_zk : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_zk(QWidget* parent = nullptr);

    QLabel* Label1;       // "请输入折扣金额"
    QLineEdit* edtzk;     // the amount, "0" at first
    QPushButton* BitBtn1; // "确定" (OK)
    QPushButton* BitBtn2; // "取消" (Cancel)

    // The key filter of the edit box: true when the key is taken (digits, ".", "-", Backspace,
    // Enter); any other character is discarded with a beep. Enter moves the focus to "确定".
    bool edtzkKeyPress(QChar key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace arap::client
