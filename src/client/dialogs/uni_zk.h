#pragma once
// The discount entry dialog: one edit box for a discount amount, OK and Cancel.

#include "client/common/MoneyEdit.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace arap::client {

// Discount entry dialog ("折扣输入"): collects the amount; the calling window stores it.
// edtzk->money() is the amount typed: "12.5" -> 12.5, "-" -> 0, a blank text or one that is not an
// amount ("1-2") -> nothing.
class Tfrm_zk : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_zk(QWidget* parent = nullptr);

    QLabel* Label1;       // "请输入折扣金额"
    MoneyEdit* edtzk;     // the amount, "0" at first
    QPushButton* BitBtn1; // "确定" (OK)
    QPushButton* BitBtn2; // "取消" (Cancel)

    // The key filter of the edit box: true when the key is taken (digits, ".", "-", Backspace,
    // Enter); any other character is discarded with a beep. Enter moves the focus to "确定".
    bool edtzkKeyPress(QChar key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace arap::client
