// Shared fixture of the storage window tests (deposit and pick-up vouchers): a fresh server per
// case with a little master data (an employee, a department, a guest with a VIP card, units, an
// item with its category), and helpers that seed deposits and pick-ups and type into the lines.
#pragma once

#include "client/common/DataGrid.h"
#include "client/data/LoginContext.h"
#include "core/ClientDataSet.h"
#include "support/LedgerWindowFixture.h"

#include <QDate>
#include <QDateEdit>
#include <QLineEdit>

namespace arap::testing {

inline QString isoDay(int offset) { return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }

template <class Window>
class StorageFixture : public LedgerWindowFixture<Window, HookUi> {
protected:
    using Base = LedgerWindowFixture<Window, HookUi>;
    using Base::sql;
    using Base::db;
    using Base::w;
    using Base::ui;

    void startStorage() {
        Base::startServer(true);
        Base::logIn(QStringLiteral("张三"), QString());
        sql(QStringLiteral("insert into bd_employee (pk_record,pk_corp,code,mnecode,name,sealflag) "
                           "values('E1','0001','001','LM','李明','N')"));
        sql(QStringLiteral("insert into bd_dept (pk_dept,pk_corp,deptcode,deptname,sealflag) "
                           "values('D1','0001','01','中餐厅','N')"));
        sql(QStringLiteral("insert into bd_guest (pk_guest,pk_corp,guestcode,guestname,sealflag) "
                           "values('G1','0001','G01','刘德明','N')"));
        sql(QStringLiteral("insert into vip_cardvip (pk_cardvip,pk_corp,cardno,pk_guest,portnum) "
                           "values('V1','0001','VIP01','G1','13800000001')"));
        sql(QStringLiteral("insert into bd_unit (pk_corp,unitcode,unitname) values('0001','02','瓶')"));
        sql(QStringLiteral("insert into bd_unit (pk_corp,unitcode,unitname) values('0001','07','条')"));
        sql(QStringLiteral("insert into bd_constype (pk_constype,pk_corp,constypecode,constypename,sealflag) "
                           "values('CT1','0001','01','白酒','N')"));
        sql(QStringLiteral("insert into bd_cons (pkcons,pk_corp,conscode,consname,pk_constype,unitcode,sealflag) "
                           "values('CS1','0001','0101','五粮液','CT1','02','N')"));
    }

    // A deposit voucher with lines given as "key:number:picked" ("picked" empty for null).
    void deposit(const QString& key, const QString& date, const QString& validUntil, const QStringList& lines) {
        sql(QStringLiteral("insert into ic_consign (recpid,recpcode,vcid,vcname,vipid,lxfs,consigndate,pk_dept,cfwz,"
                           "operator,remark,pk_corp,invailddate) values('%1','HL-%1','李明','刘德明','VIP01','138',"
                           "'%2','D1','中餐厅','张三','','0001','%3')")
                .arg(key, date, validUntil));
        for (const QString& l : lines) {
            const QStringList p = l.split(QLatin1Char(':'));
            sql(QStringLiteral("insert into ic_consigndetail (recpid,jcdmxid,pk_cons,consname,wpfl,number,unitcode,"
                               "remark,pk_corp,lqnumber) values('%1','%2','CS1','五粮液 %2','白酒',%3,'02','','0001',%4)")
                    .arg(key, p[0], p[1], p.value(2).isEmpty() ? QStringLiteral("null") : p[2]));
        }
    }

    // A saved pick-up voucher of one line that also raises the deposit line, as the window saves it.
    void pickUp(const QString& key, const QString& depositKey, const QString& line, const QString& quantity) {
        sql(QStringLiteral("insert into ic_lqd (jbr,recpid,recpcode,consignrecpid,lqrq,operator,remark,pk_corp) "
                           "values('李明','%1','HK-%1','%2','%3','张三','','0001')")
                .arg(key, depositKey, isoDay(0)));
        sql(QStringLiteral("insert into ic_lqddetail (recpid,lqdmxid,jcdmxid,lqnumber,remark,pk_corp) "
                           "values('%1','%1-1','%2',%3,'','0001')")
                .arg(key, line, quantity));
        sql(QStringLiteral("update ic_consigndetail set lqnumber=isnull(lqnumber,0)+%1 where jcdmxid='%2'")
                .arg(quantity, line));
    }

    // The picked-up quantity of a deposit line with two decimals ("null" before any pick-up).
    QString picked(const QString& line) { return Base::amount(QStringLiteral("lqnumber"), QStringLiteral("ic_consigndetail"),
                                                              QStringLiteral("jcdmxid='%1'").arg(line)); }

    // Sets fields of line `row` (0-based) of the window's lines, appending rows as needed.
    void setLine(int row, const QVector<QPair<QString, QVariant>>& values) {
        ClientDataSet& ds = *w->cds_mx;
        if (ds.state() != DataSetState::Browse) QVERIFY(ds.post());
        while (ds.recordCount() <= row) {
            QVERIFY(ds.append());
            QVERIFY(ds.post());
        }
        QVERIFY(ds.setRow(row));
        QVERIFY(ds.edit());
        for (const auto& v : values) QVERIFY2(ds.setValue(v.first, v.second), qPrintable(v.first));
        QVERIFY2(ds.post(), qPrintable(ds.errorString()));
    }
};

}  // namespace arap::testing
