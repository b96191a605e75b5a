/*
 * Builds the four ledger voucher windows so that each one, once shown, lists one day's vouchers
 * and goes to a given voucher. OpenedOn wraps a window type, keeps the key and date, and after the
 * window's own show handler calls showLedgerVoucher. That function sets the date kind and the
 * one-day period, sets the audit filter to its first entry, runs the window's find and locates the
 * key in cds_fkd.
 */
#include "client/aging/VoucherOpening.h"

#include "client/payables/uni_fkd.h"
#include "client/payables/uni_yfd.h"
#include "client/receivables/uni_skd.h"
#include "client/receivables/uni_ysd.h"
#include "core/ClientDataSet.h"

#include <QComboBox>
#include <QDateEdit>

namespace arap::client {

bool showLedgerVoucher(TLedgerVoucherForm& w, const QString& key, const QDate& date) {
    // The position of "a.recpdate" in the configured date columns, or -1 when it is not listed; -1
    // leaves the date-kind box as it was. With that column second in the list, index 1 is chosen.
    const int kind = int(w.config().dateColumns.indexOf(QStringLiteral("a.recpdate")));
    if (kind >= 0) w.ComboBox1->setCurrentIndex(kind);
    // An invalid date keeps the window's own period.
    if (date.isValid()) {
        w.sdate->setDate(date);
        w.edate->setDate(date);
    }
    w.cb_isaudit->setCurrentIndex(0);
    w.tbFindClick();
    // The locate is tried only when the find left the dataset open, so a closed dataset answers
    // false.
    return w.cds_fkd->isActive() && w.cds_fkd->locate(w.config().keyField, key);
}

namespace {

// A ledger window whose show handler goes on to show one voucher.
template <class Window>
class OpenedOn : public Window {
public:
    OpenedOn(QWidget* parent, const QString& key, const QDate& date) : Window(parent), m_key(key), m_date(date) {}

protected:
    void FormShow() override {
        // The base handler runs first, so what it puts in the filter boxes is overwritten by the
        // voucher's day, not the other way round. The answer of showLedgerVoucher is dropped, so a
        // voucher that is not found leaves the window on the plain list.
        Window::FormShow();
        showLedgerVoucher(*this, m_key, m_date);
    }

private:
    QString m_key;
    QDate m_date;
};

}  // namespace

TVoucherForm* receivableWindowOn(QWidget* parent, const QString& key, const QDate& date) {
    // The window is parented to `parent` and is not shown here; the voucher is sought only when it
    // is shown.
    return new OpenedOn<Tfrm_ysd_jb>(parent, key, date);
}
TVoucherForm* receiptWindowOn(QWidget* parent, const QString& key, const QDate& date) {
    return new OpenedOn<Tfrm_skd_jb>(parent, key, date);
}
TVoucherForm* payableWindowOn(QWidget* parent, const QString& key, const QDate& date) {
    return new OpenedOn<Tfrm_yfd_jb>(parent, key, date);
}
TVoucherForm* paymentWindowOn(QWidget* parent, const QString& key, const QDate& date) {
    return new OpenedOn<Tfrm_fkd_jb>(parent, key, date);
}

}  // namespace arap::client
