#pragma once
// The base of every voucher window: a modal dialog whose show handler runs through the guard.

#include <QDialog>

namespace arap::client {

// A voucher window: created before the server connection exists, it loads its data when shown.
class TVoucherForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString HelpFile MEMBER HelpFile)
public:
    explicit TVoucherForm(QWidget* parent = nullptr);
    // The host function that opened the window (FunctionId); the help button looks it up.
    QString HelpFile;

protected:
    // Runs when the window is shown (the connection and login context are in place by then).
    virtual void FormShow() {}
    void showEvent(QShowEvent* e) override;

private:
    bool m_shownOnce = false;
};

}  // namespace arap::client
