// The ledger windows' open lists, balances and balance checks on amounts with up to four
// decimals, with the windows' own statements (their constants, filled as the windows fill them)
// sent to a real arap-server: every answer must be the exact decimal, as the dialect gives it.

#include "support/TestServer.h"

#include <QHash>
#include <QSet>

using namespace arap;
using namespace arap::testing;

namespace {

// The open vouchers of the receipt and payment windows: select list, then the window's where,
// the open condition and the quoted company key, then the order.
const QString kReceiptOpenSelect = QStringLiteral(
    "select a.bizcode,write_record,b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,"
    "isnull(a.balamny,0) balamny,isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,"
    "a.mny-isnull(a.balamny,0)-isnull(a.discount,0) bcfk,a.pk_ar_ar from pr_ar_ar a left join BD_VENDORCLIENT b "
    "on a.pk_vc=b.pk_vc");
const QString kPaymentOpenSelect = QStringLiteral(
    "select b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,isnull(a.balamny,0) balamny,"
    "isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,"
    "a.mny-isnull(a.balamny,0)-isnull(a.discount,0) bcfk,a.pk_ar_ar from pr_ap_ap a left join BD_VENDORCLIENT b "
    "on a.pk_vc=b.pk_vc");
const QString kOpenCondition =
    QStringLiteral(" and a.status=2 and a.mny<>isnull(a.balamny,0)+isnull(a.discount,0) and a.pk_corp=");
const QString kOrder = QStringLiteral(" order by a.recpdate,a.recpcode");

// The lists of the receivable and payable windows, followed by the quoted company key.
const QString kReceivableList = QStringLiteral(
    "SELECT  a.write_record,a.buy_record,a.assure_record,isnull(a.discount,0) discount,A.STATUS, A.PK_CORP, "
    "A.PK_AR_AR, A.RECPTYPECODE, isnull(A.BALAMNY,0) balamny,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, "
    "A.RECPCODE, A.RECPDATE,[DEPTNAME]= [部门档案].DEPTNAME,[DEPTCODE]= [部门档案].DEPTCODE, A.PK_DEPT,[CODE]= "
    "[员工档案].CODE,[NAME]= [员工档案].NAME, A.PK_EMPLOYEE,[VCCODE]= [业务伙伴].VCCODE,[VCNAME]= "
    "[业务伙伴].VCNAME, A.PK_VC, A.FACTRECPCODE, A.MNY, A.MATUREDATE, tt.name OPERATOR, A.OPERATORDATE, "
    "A.AUDITOR, A.AUDITORDATE, A.REMARKS, A.VCDEF1, A.VCDEF2, A.VCDEF3, A.VCDEF4, A.VCDEF5 FROM PR_ar_ar A  "
    "LEFT OUTER JOIN BD_DEPT [部门档案]  ON A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP  "
    "LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  ON A.PK_EMPLOYEE =[员工档案].PK_RECORD AND "
    "A.PK_CORP=[员工档案].PK_CORP left join system_tav..pub_operator tt on a.operator=tt.operatorid  LEFT "
    "OUTER JOIN BD_VENDORCLIENT [业务伙伴]  ON A.PK_VC =[业务伙伴].PK_VC  WHERE A.PK_CORP=");
const QString kPayableList = QStringLiteral(
    "SELECT  isnull(a.discount,0) discount,A.STATUS, A.PK_CORP, A.PK_AR_AR, A.RECPTYPECODE, isnull(A.BALAMNY,0) "
    "balamny,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, A.RECPCODE, A.RECPDATE,[DEPTNAME]= "
    "[部门档案].DEPTNAME,[DEPTCODE]= [部门档案].DEPTCODE, A.PK_DEPT,[CODE]= [员工档案].CODE,[NAME]= "
    "[员工档案].NAME, A.PK_EMPLOYEE,[VCCODE]= [业务伙伴].VCCODE,[VCNAME]= [业务伙伴].VCNAME, A.PK_VC, "
    "A.FACTRECPCODE, A.MNY, A.MATUREDATE, A.OPERATOR, A.OPERATORDATE, A.AUDITOR, A.AUDITORDATE, A.REMARKS, "
    "A.VCDEF1, A.VCDEF2, A.VCDEF3, A.VCDEF4, A.VCDEF5 FROM PR_AP_AP A  LEFT OUTER JOIN BD_DEPT [部门档案]  ON "
    "A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP  LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  ON "
    "A.PK_EMPLOYEE =[员工档案].PK_RECORD AND A.PK_CORP=[员工档案].PK_CORP  LEFT OUTER JOIN BD_VENDORCLIENT "
    "[业务伙伴]  ON A.PK_VC =[业务伙伴].PK_VC  WHERE A.PK_CORP=");

// A settlement line saved by the receipt or payment window, its discount, and the balance check
// before a save.
const QString kSettle = QStringLiteral(
    "update %3 set balamny=isnull(balamny,0)+(%1),gatheringmny=isnull(gatheringmny,0)+(%1),balamnyone=%1,"
    "gatheringmnyone=%1 where pk_ar_ar=%2");
const QString kDiscount = QStringLiteral("update %1 set discount=%2 where pk_ar_ar=%3");
const QString kBalanceCheck = QStringLiteral(
    "select pk_ar_ar,isnull(status,0) status,isnull(mny,0) mny,isnull(balamny,0) balamny,isnull(discount,0) "
    "discount from %1 where pk_ar_ar in (%2)");

// The settlements of a saved receipt, followed by the quoted receipt key and the order.
const QString kReceiptSettlements = QStringLiteral(
    "select a.bizcode,write_record,b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,"
    "isnull(a.balamny,0) balamny,isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,"
    "c.mny bcfk,a.pk_ar_ar from pr_gather_ar c left join pr_ar_ar a on c.pk_ar_ar=a.pk_ar_ar left join "
    "pr_ar_gathering d on d.pk_gathering=c.pk_gathering left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc "
    "where c.pk_gathering=");

QString q(const QString& s) {
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Units of 0.0001 as the decimal text a window writes.
QString amount(qint64 units) {
    return QStringLiteral("%1%2.%3")
        .arg(units < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(units) / 10000)
        .arg(std::abs(units) % 10000, 4, 10, QLatin1Char('0'));
}

// A cell is exactly the decimal: the double nearest to it (units / 10000 divides correctly rounded).
bool exactly(const QVariant& cell, qint64 units) {
    return cell.toDouble() == double(units) / 10000.0;
}

int col(const ResultSet& rs, const char* name) {
    for (int i = 0; i < rs.columns.size(); ++i)
        if (rs.columns[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

struct Voucher {
    qint64 mny = 0, settled = 0, discount = 0;
    qint64 open() const { return mny - settled - discount; }
};

}  // namespace

class TestLedgerAmounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openListsAndBalances_data();
    void openListsAndBalances();
    void corpus_data();
    void corpus();
};

void TestLedgerAmounts::openListsAndBalances_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("openSelect");
    QTest::addColumn<QString>("list");
    QTest::newRow("receivables and the receipt window") << QStringLiteral("pr_ar_ar") << kReceiptOpenSelect << kReceivableList;
    QTest::newRow("payables and the payment window") << QStringLiteral("pr_ap_ap") << kPaymentOpenSelect << kPayableList;
}

void TestLedgerAmounts::openListsAndBalances() {
    QFETCH(QString, table);
    QFETCH(QString, openSelect);
    QFETCH(QString, list);
    TestServer srv;
    auto c = srv.connect();
    QVERIFY(exec(*c, QStringLiteral("insert into bd_vendorclient (pk_vc, pk_corp, vccode, vcname) values ('VC1', '0001', '01', '客户甲')")));

    // Vouchers of 0.0002 to 100.0001, each settled in one to three parts and discounted; one in
    // three keeps something open (a single 0.0001, or a few cents). The first is the 0.30 settled
    // by 0.10 with a discount of 0.20.
    QHash<QString, Voucher> vouchers;
    mustCall(*c, QStringLiteral("BeginTrans"), {0});
    for (int i = 1; i <= 240; ++i) {
        const QString key = QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0'));
        Voucher v;
        v.mny = i == 1 ? 3000 : (qint64(i) * 7919 * 13) % 1000000 + 2;
        const qint64 pay = i == 1 ? 1000 : (qint64(i) * 104729) % v.mny;
        v.discount = v.mny - pay;
        if (i % 3 == 0) v.discount -= std::min<qint64>(v.discount, i % 2 ? 1 : 300);
        QVERIFY(exec(*c, QStringLiteral("insert into %1 (pk_ar_ar,pk_corp,recpcode,pk_vc,recpdate,mny,status) values(%2,'0001',%3,'VC1','2026-12-01',%4,'2')")
                             .arg(table, q(key), q(QStringLiteral("R-") + key), amount(v.mny))));
        // the payment in parts, each as the settlement grid saves it
        const int parts = 1 + i % 3;
        qint64 rest = pay;
        for (int k = 0; k < parts; ++k) {
            const qint64 part = k + 1 == parts ? rest : rest / (parts - k) + k;
            rest -= part;
            QVERIFY(exec(*c, kSettle.arg(amount(part), q(key), table)));
            v.settled += part;
        }
        QVERIFY(exec(*c, kDiscount.arg(table, amount(v.discount), q(key))));
        vouchers.insert(key, v);
    }
    mustCall(*c, QStringLiteral("CommitTrans"), {0});

    // The open list: exactly the vouchers with something left, each with its exact balance.
    const ResultSet open = query(*c, openSelect + QStringLiteral(" where a.pk_vc='VC1'") + kOpenCondition + q(QStringLiteral("0001")) + kOrder);
    const int keyCol = col(open, "pk_ar_ar"), yeCol = col(open, "ye"), bcfkCol = col(open, "bcfk");
    QVERIFY(keyCol >= 0 && yeCol >= 0 && bcfkCol >= 0);
    QSet<QString> listed, expected;
    for (auto it = vouchers.cbegin(); it != vouchers.cend(); ++it)
        if (it->open() != 0) expected.insert(it.key());
    QVERIFY(!expected.contains(QStringLiteral("K0001")));
    for (const PacketRow& r : open.rows) {
        const QString key = r[keyCol].toString();
        listed.insert(key);
        QVERIFY2(exactly(r[yeCol], vouchers[key].open()) && exactly(r[bcfkCol], vouchers[key].open()),
                 qPrintable(QStringLiteral("%1: ye %2, expected %3").arg(key, QString::number(r[yeCol].toDouble(), 'g', 17), amount(vouchers[key].open()))));
    }
    QCOMPARE(listed.size(), expected.size());
    QCOMPARE(listed, expected);

    // The ledger window's list: every balance and settled amount exact (the row colour reads them).
    const ResultSet all = query(*c, list + q(QStringLiteral("0001")));
    QCOMPARE(all.rows.size(), int(vouchers.size()));
    const int lKey = col(all, "pk_ar_ar"), lYe = col(all, "ye"), lBal = col(all, "balamny"), lDisc = col(all, "discount");
    QVERIFY(lKey >= 0 && lYe >= 0 && lBal >= 0 && lDisc >= 0);
    for (const PacketRow& r : all.rows) {
        const Voucher v = vouchers[r[lKey].toString()];
        QVERIFY2(exactly(r[lYe], v.open()) && exactly(r[lBal], v.settled) && exactly(r[lDisc], v.discount),
                 qPrintable(r[lKey].toString()));
    }

    // The balance check before a save reads the same exact amounts.
    QStringList keys;
    for (auto it = vouchers.cbegin(); it != vouchers.cend(); ++it) keys << q(it.key());
    const ResultSet check = query(*c, kBalanceCheck.arg(table, keys.join(QLatin1Char(','))));
    QCOMPARE(check.rows.size(), int(vouchers.size()));
    const int cKey = col(check, "pk_ar_ar"), cMny = col(check, "mny"), cBal = col(check, "balamny");
    for (const PacketRow& r : check.rows) {
        const Voucher v = vouchers[r[cKey].toString()];
        QVERIFY2(exactly(r[cMny], v.mny) && exactly(r[cBal], v.settled), qPrintable(r[cKey].toString()));
    }

    // Sums over the ledger are exact too.
    qint64 totalOpen = 0;
    for (const Voucher& v : vouchers) totalOpen += v.open();
    const ResultSet sum = query(*c, QStringLiteral("select sum(a.mny-isnull(a.balamny,0)-isnull(a.discount,0)) from %1 a where a.pk_corp='0001'").arg(table));
    QCOMPARE(sum.rows.size(), 1);
    QVERIFY2(exactly(sum.rows[0][0], totalOpen), qPrintable(sum.rows[0][0].toString() + QStringLiteral(" vs ") + amount(totalOpen)));
}

// The windows' statements on rows chosen to hit the edges (fractions, nulls, trailing blanks,
// Chinese text, % and _), with the rows the dialect answers. Cells: texts quoted, numbers as
// their shortest decimal, NULL.
void TestLedgerAmounts::corpus_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("receipt window: a partner's open vouchers")
        << kReceiptOpenSelect + QStringLiteral(" where a.pk_vc='VC1'") + kOpenCondition + q(QStringLiteral("0001")) + kOrder
        << QStringList{QStringLiteral("NULL|NULL|'北方公司 '|'R3-005'|'2026-11-30'|'张会计'|0.0001|0|0|0.0001|0.0001|'K5'"),
                       QStringLiteral("NULL|NULL|'北方公司 '|'R3-001'|'2026-12-01'|''|100.1|40.05|0.05|60|60|'K1'")};
    QTest::newRow("receipt window: the settlements of a saved receipt")
        << kReceiptSettlements + q(QStringLiteral("G1")) + kOrder
        << QStringList{QStringLiteral("NULL|NULL|'北方公司 '|'R3-001'|'2026-12-01'|''|100.1|40.05|0.05|60|40.05|'K1'"),
                       QStringLiteral("NULL|NULL|'北方公司 '|'R3-002'|'2026-12-02'|''|0.3|0.1|0.2|0|0.1|'K2'")};
    QTest::newRow("partner by a code typed with trailing blanks")
        << QStringLiteral("select vcname from bd_vendorclient where vccode='01  ' and pk_corp='0001'")
        << QStringList{QStringLiteral("'北方公司 '")};
    QTest::newRow("like with a literal _ and %")
        << QStringLiteral("select vcname from bd_vendorclient where vcname like '%[_]100[%]%' or vcname like 'x_'")
        << QStringList{QStringLiteral("'Acme_100%'")};
    QTest::newRow("open balance of a partner")
        << QStringLiteral("select sum(a.mny-isnull(a.balamny,0)-isnull(a.discount,0)) ye, count(*) from pr_ar_ar a where a.pk_vc='VC1' and a.status=2")
        << QStringList{QStringLiteral("60.0001|3")};
    QTest::newRow("entered vouchers count a null status as entered")
        << QStringLiteral("select recpcode, mny from pr_ar_ar a where a.pk_corp='0001' and isnull(a.status,0)<>2")
        << QStringList{QStringLiteral("'R3-003'|12.3456")};
}

void TestLedgerAmounts::corpus() {
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);
    TestServer srv;
    auto c = srv.connect();
    const QStringList seed{
        QStringLiteral("insert into bd_vendorclient (pk_vc, pk_corp, vccode, vcname) values ('VC1', '0001', '01', '北方公司 ')"),
        QStringLiteral("insert into bd_vendorclient (pk_vc, pk_corp, vccode, vcname) values ('VC2', '0001', '02', 'Acme_100%')"),
        QStringLiteral("insert into pr_ar_ar (pk_ar_ar,pk_corp,recpcode,pk_vc,recpdate,mny,balamny,discount,status) values "
                       "('K1','0001','R3-001','VC1','2026-12-01',100.10,40.05,0.05,2)"),
        QStringLiteral("insert into pr_ar_ar (pk_ar_ar,pk_corp,recpcode,pk_vc,recpdate,mny,balamny,discount,status) values "
                       "('K2','0001','R3-002','VC1','2026-12-02',0.30,0.10,0.20,2)"),
        QStringLiteral("insert into pr_ar_ar (pk_ar_ar,pk_corp,recpcode,pk_vc,recpdate,mny,status) values "
                       "('K3','0001','R3-003','VC1','2026-12-03',12.3456,null)"),
        QStringLiteral("insert into pr_ar_ar (pk_ar_ar,pk_corp,recpcode,pk_vc,recpdate,mny,status,auditor) values "
                       "('K5','0001','R3-005','VC1','2026-11-30',0.0001,2,'张会计')"),
        QStringLiteral("insert into pr_gather_ar (id,pk_gathering,pk_ar_ar,mny) values ('S1','G1','K1',40.05)"),
        QStringLiteral("insert into pr_gather_ar (id,pk_gathering,pk_ar_ar,mny) values ('S2','G1','K2',0.10)"),
    };
    for (const QString& s : seed) QVERIFY2(exec(*c, s), qPrintable(s));
    const protocol::Answer a = c->call(QStringLiteral("OpenQuery"), {0, sql, QString()});
    QVERIFY2(a.ok && a.packet, qPrintable(a.error));
    QStringList got;
    for (const PacketRow& r : a.packet->rows) {
        QStringList cells;
        for (int i = 0; i < r.size(); ++i) {
            const QVariant& v = r[i];
            const bool currency = a.packet->columns[i].type == FieldType::Currency;
            if (v.isNull()) cells << QStringLiteral("NULL");
            else if (currency && v.typeId() == QMetaType::LongLong)  // money travels as ten-thousandths
                cells << QString::number(double(v.toLongLong()) / 10000.0, 'f', QLocale::FloatingPointShortest);
            else if (v.typeId() == QMetaType::QString) cells << q(v.toString());
            else if (v.typeId() == QMetaType::Double) cells << QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
            else cells << v.toString();
        }
        got << cells.join(QLatin1Char('|'));
    }
    // PostgreSQL keeps texts without their trailing blanks (that is how its comparisons ignore
    // them); the partner name stored with one comes back without it there.
    if (pgTestMode() && rows.join(QString()).contains(QStringLiteral(" '")))
        QEXPECT_FAIL("", "texts are stored without trailing blanks on PostgreSQL", Continue);
    QCOMPARE(got, rows);
}

QTEST_GUILESS_MAIN(TestLedgerAmounts)
#include "tst_ledger_amounts.moc"
