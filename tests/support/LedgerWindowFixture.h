// Shared fixture of the ledger window tests (receivable, receipt, payable and payment vouchers):
// a fresh test server per case, the data module connected to it, user u01 of company 0001 logged
// in, a scripted driver answering the boxes and dialogs, and the helpers that seed and read the
// database and drive the window's lookups and grids.
#pragma once

#include "client/common/StringGrid.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "core/ClientDataSet.h"
#include "support/ScriptedUi.h"
#include "support/TestServer.h"

#include <QDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace arap::testing {

// The scripted driver with a hook that runs when a box with a given text comes up, before it is
// answered (another session acting while the user reads the question).
class HookUi : public ScriptedUi {
public:
    QString hookText;
    std::function<void()> hook;
    int messageBox(QWidget* p, const QString& text, const QString& caption, client::MsgIcon icon, int buttons) override {
        if (hook && text == hookText) {
            auto h = std::move(hook);
            hook = nullptr;
            h();
        }
        return ScriptedUi::messageBox(p, text, caption, icon, buttons);
    }
};

// A scripted driver that can act at the moment a question is asked (another user's write), and
// whose printing can be made to fail.
class RacingUi : public ScriptedUi {
public:
    bool printFails = false;
    bool printDocument(const QString& name, bool preview, const client::PrintRender& render) override {
        return printFails ? false : ScriptedUi::printDocument(name, preview, render);
    }
    QString when;
    std::function<void()> action;
    int messageBox(QWidget* parent, const QString& text, const QString& caption, client::MsgIcon icon, int buttons) override {
        if (action && text == when) {
            auto a = std::move(action);
            action = nullptr;
            a();
        }
        return ScriptedUi::messageBox(parent, text, caption, icon, buttons);
    }
};

// Window is the voucher window under test, Ui the scripted driver installed for it.
template <class Window, class Ui>
class LedgerWindowFixture {
protected:
    std::unique_ptr<TestServer> srv;
    std::unique_ptr<protocol::Client> client;  // a plain connection for seeding and reading back
    std::unique_ptr<client::TDMMain> dm;
    std::unique_ptr<Ui> ui;
    std::unique_ptr<Window> w;
    // Whether typing an empty total erases the box with a backspace instead of typing nothing.
    bool backspaceForEmptyTotal = false;

    // ---- session -----------------------------------------------------------------------------

    // A fresh server; with `withClient` also the plain connection used by sql(), rows() and friends.
    void startServer(bool withClient) {
        srv = std::make_unique<TestServer>(false);
        if (withClient) client = srv->connect();
    }

    // Connects the data module to the server, logs u01 in as `userName` and installs the driver.
    void logIn(const QString& userName, const QString& productCode) {
        dm = std::make_unique<client::TDMMain>();
        dm->SC_Client->Host = srv->address();
        dm->SC_Client->setConnected(true);
        client::SystemInfomation& si = client::sysInfo();
        si.CorpKey = QStringLiteral("0001");
        si.UserCode = QStringLiteral("u01");
        si.UserName = userName;
        si.RightList = QStringLiteral("WQMH");
        si.ProductCode = productCode;
        si.HeadCorpKey.clear();
        ui = std::make_unique<Ui>();
    }

    // Closes the window and drops the driver, the data module, the plain connection and the server.
    void stopSession() {
        w.reset();
        ui.reset();
        dm.reset();
        client.reset();
        srv.reset();
    }

    // ---- the database ------------------------------------------------------------------------

    // First cell of a query on the database file: "<none>" without rows, "null" for NULL.
    QString db(const QString& sql) const {
        auto d = srv->direct();
        const ResultSet rs = d->query(sql);
        if (rs.rows.isEmpty() || rs.rows[0].isEmpty()) return QStringLiteral("<none>");
        const QVariant v = rs.rows[0][0];
        return v.isNull() ? QStringLiteral("null") : v.toString();
    }

    // A money column of a row with two decimals, "null" for NULL.
    QString amount(const QString& column, const QString& table, const QString& where) const {
        return db(QStringLiteral("select case when %1 is null then 'null' else printf('%.2f', %1) end from %2 where %3")
                      .arg(column, table, where));
    }

    void sql(const QString& statement) {
        QString err;
        if (!exec(*client, statement, &err)) QFAIL(qPrintable(err + QStringLiteral("\n") + statement));
    }

    ResultSet rows(const QString& statement) { return query(*client, statement); }

    QVariant scalar(const QString& statement) {
        const ResultSet rs = rows(statement);
        return rs.rows.isEmpty() ? QVariant() : rs.rows[0][0];
    }

    // An amount of the first row, whatever type the column came back with.
    Money money(const QString& statement, int column = 0) {
        const ResultSet rs = rows(statement);
        if (rs.rows.isEmpty()) return Money();
        const QVariant v = rs.rows[0][column];
        return rs.columns[column].type == FieldType::Currency ? Money::fromRaw(v.toLongLong())
                                                              : Money::fromDouble(v.toDouble());
    }

    // ---- the window --------------------------------------------------------------------------

    Window* open() {
        w = std::make_unique<Window>();
        w->show();
        return w.get();
    }

    // Opens the twin window `First` when `first`, else `Second`.
    template <class First, class Second>
    Window* openEither(bool first) {
        if (first) w.reset(new First);
        else w.reset(new Second);
        w->show();
        return w.get();
    }

    void click(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    QStringList boxTexts() const { return ui->texts(); }

    // The list's row of the voucher with primary key `key`, -1 when not listed.
    int listRowOf(const QString& key) {
        ClientDataSet& ds = *w->cds_fkd;
        for (int r = 0; r < ds.recordCount(); ++r)
            if (ds.recordString(ds.recordAt(r), "PK_AR_AR") == key) return r;
        return -1;
    }

    void select(const QString& key) { QVERIFY(w->cds_fkd->locate(QStringLiteral("PK_AR_AR"), key)); }

    // Picks a row through the next lookup dialog (the column `keyColumn` equal to `key`), opened by
    // `button`; a dialog without that row is cancelled.
    void chooseIn(QToolButton* button, const QString& keyColumn, const QString& key) {
        ui->onDialog([keyColumn, key](QDialog* dlg) {
            auto* d = qobject_cast<client::Tfrm_GGCZ*>(dlg);
            if (!d || !d->DataSet() || !d->DataSet()->locate(keyColumn, key)) return int(QDialog::Rejected);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
            return dlg->result();
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Like chooseIn(), but a missing row only warns (naming it as `what`) and the dialog is
    // confirmed with whatever row is current.
    void pickIn(QToolButton* button, const QString& keyColumn, const QString& key, const char* what) {
        ui->onDialog([keyColumn, key, what](QDialog* d) {
            auto* g = static_cast<client::Tfrm_GGCZ*>(d);
            if (!g->DataSet()->locate(keyColumn, key)) qWarning("%s %s not offered", what, qPrintable(key));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
            return d->result();
        });
        click(button);
    }

    // ---- the settlement voucher (receipt or payment) -----------------------------------------

    void choosePartner(const QString& key) { pickIn(w->SpeedButton5, QStringLiteral("pk_vc"), key, "partner"); }
    void choosePayment(const QString& code) { pickIn(w->SpeedButton3, QStringLiteral("paymentcode"), code, "payment"); }

    void typeTotal(const QString& text) {
        w->Edit7->setFocus();
        w->Edit7->selectAll();
        if (backspaceForEmptyTotal && text.isEmpty()) QTest::keyClick(w->Edit7, Qt::Key_Backspace);
        else QTest::keyClicks(w->Edit7, text);
    }

    void clickCell(int col, int row) {
        client::StringGrid* g = w->sg1;
        const QModelIndex i = g->model()->index(row - 1, col);
        g->scrollTo(i);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    }

    // Column `col` of the settlement grid below its title row.
    QStringList column(int col) const {
        QStringList out;
        for (int r = 1; r < w->sg1->rowCount(); ++r) out << w->sg1->cells(col, r);
        return out;
    }

    // Vouchers of partner VC3 (made here, of partner kind `vcflag`) in `table` with amounts of up
    // to four decimals, audited, settled in part and discounted. The ones with something left,
    // in the open list's order, with their balances at the list's two decimals, are answered as
    // "number balance".
    QStringList seedFractionalVouchers(const QString& table, const QString& vcflag) {
        struct Voucher {
            const char *mny, *balamny, *discount;
            const char* left;  // null: settled to the last decimal
        };
        static const Voucher vouchers[] = {
            {"0.30", "0.10", "0.20", nullptr},
            {"0.3001", "0.10", "0.20", "0.00"},  // a ten-thousandth left
            {"1.15", "1.05", "0.10", nullptr},
            {"0.70", "0.10", "0.60", nullptr},
            {"100.0003", "99.9001", "0.1001", "0.00"},
            {"2.675", "0.675", "1.9999", "0.00"},
            {"10.10", "null", "10.10", nullptr},
            {"0.33", "0.11", "null", "0.22"},
            {"0.0003", "0.0001", "0.0001", "0.00"},
            {"123456.7891", "123456.7890", "0.0001", nullptr},
            {"0.07", "0.01", "0.06", nullptr},
            {"5.0005", "2.5002", "2.5002", "0.00"},
        };
        auto c = srv->connect();
        const QString partner = QStringLiteral(
            "insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,pk_vctype,vcflag,sealflag) values "
            "('VC3','0001','003','零头户','VT1','%1','N')").arg(vcflag);
        if (!exec(*c, partner)) qWarning("cannot add partner VC3");
        QStringList open;
        int n = 0;
        for (const Voucher& v : vouchers) {
            ++n;
            const QString number = QStringLiteral("LT%1").arg(n, 3, 10, QLatin1Char('0'));
            const QString sql = QStringLiteral(
                "insert into %1 (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,recpdate,mny,balamny,discount,status) "
                "values ('K%2','0001','%2','X','VC3','2026-02-01',%3,%4,%5,2)")
                .arg(table, number, QLatin1String(v.mny), QLatin1String(v.balamny), QLatin1String(v.discount));
            if (!exec(*c, sql)) qWarning("cannot seed %s", qPrintable(sql));
            if (v.left) open << number + QLatin1Char(' ') + QLatin1String(v.left);
        }
        return open;
    }

    // "number balance" of each voucher the settlement grid lists (the total row left out).
    QStringList listedBalances(int numberColumn, int balanceColumn) const {
        QStringList out;
        for (int r = 1; r < w->sg1->rowCount() - 1; ++r)
            out << w->sg1->cells(numberColumn, r) + QLatin1Char(' ') + w->sg1->cells(balanceColumn, r);
        return out;
    }

    // New voucher of partner VC1 with payment method 01, total typed, saved; answers its key.
    QString saveVoucher(const QString& total) {
        click(w->tbNew);
        choosePartner(QStringLiteral("VC1"));
        choosePayment(QStringLiteral("01"));
        if (!total.isEmpty()) typeTotal(total);
        const QString key = w->currentKey();
        click(w->tbSave);
        return key;
    }
};

}  // namespace arap::testing
