/*
 * Builds the shared workload for the server benchmarks, which only measure after it is in place.
 * seedReceivables writes master data and receivables into a connection whose transaction the
 * caller opens and commits. The two measured loops then talk to a server over that data through a
 * protocol::Client. The list loop checks that every seeded receivable comes back, so seeding must
 * be committed before it runs. The update loop wraps its work in one client transaction that it
 * rolls back, so later runs see the seeded balances unchanged.
 */
#pragma once
// The receivable list the server benchmarks measure: the receivable window's list statement and a
// company of 10,000 receivables with their partners, departments, employees and operators; and the
// two measured loops through a server, the list and the keyed updates.

#include "protocol/Client.h"
#include "server/backend/Backend.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QString>
#include <QVariant>

namespace arap::bench {

// The company filter and the operatordate range cover every seeded row, so the statement answers
// exactly kReceivables rows, each joined to its department, employee, partner and operator.
inline const QString kListQuery = QStringLiteral(
    "SELECT  a.write_record,a.buy_record,a.assure_record,isnull(a.discount,0) discount,A.STATUS, A.PK_CORP, A.PK_AR_AR, "
    "A.RECPTYPECODE, isnull(A.BALAMNY,0) balamny,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, A.RECPCODE, "
    "A.RECPDATE,[DEPTNAME]= [部门档案].DEPTNAME,[DEPTCODE]= [部门档案].DEPTCODE, A.PK_DEPT,[CODE]= [员工档案].CODE,"
    "[NAME]= [员工档案].NAME, A.PK_EMPLOYEE,[VCCODE]= [业务伙伴].VCCODE,[VCNAME]= [业务伙伴].VCNAME, A.PK_VC, "
    "A.FACTRECPCODE, A.MNY, A.MATUREDATE, tt.name OPERATOR, A.OPERATORDATE, A.AUDITOR, A.AUDITORDATE, A.REMARKS, "
    "A.VCDEF1, A.VCDEF2, A.VCDEF3, A.VCDEF4, A.VCDEF5 FROM PR_ar_ar A  LEFT OUTER JOIN BD_DEPT [部门档案]  ON "
    "A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP  LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  ON "
    "A.PK_EMPLOYEE =[员工档案].PK_RECORD AND A.PK_CORP=[员工档案].PK_CORP left join system_tav..pub_operator tt on "
    "a.operator=tt.operatorid  LEFT OUTER JOIN BD_VENDORCLIENT [业务伙伴]  ON A.PK_VC =[业务伙伴].PK_VC  WHERE "
    "A.PK_CORP='0001' and a.operatordate>='2020-01-01' and a.operatordate<='2030-12-31' order by a.recpdate,a.recpcode");

// The row count the list loop insists on, and the modulus that keeps keyedUpdate's keys within
// AR0..AR9999.
inline constexpr int kReceivables = 10000;

// Fills company '0001' with the receivables and their master data, inside the caller's transaction.
inline void seedReceivables(server::DbConnection* db) {
    // 200 partners; i=7 gives key VC7 and code 0007, and receivables reach them by i % 200.
    for (int i = 0; i < 200; ++i)
        db->execute(QStringLiteral("insert into bd_vendorclient (pk_vc, pk_corp, vccode, vcname) values (?, '0001', ?, ?)"),
                    {QStringLiteral("VC%1").arg(i), QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i)});
    // 20 departments, D0..D19, joined on pk_dept and pk_corp.
    for (int i = 0; i < 20; ++i)
        db->execute(QStringLiteral("insert into bd_dept (pk_dept, pk_corp, deptcode, deptname) values (?, '0001', ?, ?)"),
                    {QStringLiteral("D%1").arg(i), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("部门%1").arg(i)});
    for (int i = 0; i < 50; ++i)
        db->execute(QStringLiteral("insert into bd_employee (pk_record, pk_corp, code, name) values (?, '0001', ?, ?)"),
                    {QStringLiteral("E%1").arg(i), QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("员工%1").arg(i)});
    // Five operators, joined by operatorid to each receivable's operator op0..op4.
    for (int i = 0; i < 5; ++i)
        db->execute(QStringLiteral("insert into pub_operator (operatorid, name) values (?, ?)"),
                    {QStringLiteral("op%1").arg(i), QStringLiteral("操作员%1").arg(i)});
    for (int i = 0; i < kReceivables; ++i) {
        // Dates cycle over 340 days: i=339 is 2026-12-06 and i=340 starts again at 2026-01-01, all
        // inside the list statement's 2020–2030 range.
        const QString day = QDate(2026, 1, 1).addDays(i % 340).toString(QStringLiteral("yyyy-MM-dd"));
        // For i=7: VC7, D7, E7, op2, mny 100 + 7 × 1.25 = 108.75, status 2 (7 % 3 is not 0),
        // balamny 30 and discount 5 (every seventh row; others null).
        db->execute(QStringLiteral("insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode, recptypecode, pk_vc, pk_dept, pk_employee, "
                                   "recpdate, mny, maturedate, factrecpcode, operator, operatordate, status, remarks, balamny, discount) "
                                   "values (?, '0001', ?, 'R3', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("AR%1").arg(i), QStringLiteral("R3%1").arg(i, 8, 10, QLatin1Char('0')),
                     QStringLiteral("VC%1").arg(i % 200), QStringLiteral("D%1").arg(i % 20), QStringLiteral("E%1").arg(i % 50), day,
                     100.0 + (i % 997) * 1.25, day, QStringLiteral("F%1").arg(i), QStringLiteral("op%1").arg(i % 5), day,
                     (i % 3) ? 2 : 0, QStringLiteral("房费挂账 %1").arg(i), (i % 4) * 10.0, (i % 7) ? QVariant() : QVariant(5.0)});
    }
}

// A receipt's settlement update of the i-th receivable (by key, wrapping round).
inline QString keyedUpdate(int i) {
    // An isnull on each balance counts a null as 0 before 1.25 is added; i=10000 wraps round to
    // AR0.
    return QStringLiteral("update pr_ar_ar set balamny=isnull(balamny,0)+1.25,gatheringmny=isnull(gatheringmny,0)+1.25,"
                          "balamnyone=1.25,gatheringmnyone=1.25 where pk_ar_ar='AR%1'").arg(i % kReceivables);
}

// The list through the server into a decoded packet, once per iteration.
inline void listThroughServer(benchmark::State& state, protocol::Client& client) {
    for (auto _ : state) {
        // Each iteration makes one whole request and waits for its decoded answer.
        const protocol::Answer a = client.call(QStringLiteral("OpenQuery"), {0, kListQuery, QString()});
        // The row count check also catches an answer that succeeded but came back short.
        if (!a.ok || !a.packet || a.packet->rows.size() != kReceivables) {
            // break leaves the loop at once, so no further iteration runs after the skip.
            state.SkipWithError(qPrintable(QStringLiteral("list failed: ") + a.error));
            break;
        }
        // Keeps the decoded rows counted as used, so the work is not dropped.
        benchmark::DoNotOptimize(a.packet->rows.data());
    }
    // At 10,000 rows per iteration the reported rate is rows per second.
    state.SetItemsProcessed(state.iterations() * kReceivables);
}

// Keyed updates, one round trip each, inside one client transaction that is rolled back.
inline void keyedUpdatesThroughServer(benchmark::State& state, protocol::Client& client) {
    // Counts across iterations, so each update hits the next receivable in turn.
    int i = 0;
    client.call(QStringLiteral("BeginTrans"), {0});
    for (auto _ : state) {
        const protocol::Answer a = client.call(QStringLiteral("ExecQuery"), {0, keyedUpdate(i++), QString()});
        if (!a.ok) {
            state.SkipWithError(qPrintable(a.error));
            break;
        }
    }
    // Runs after a failure too, so the seeded balances stay as they were for the next repetition
    // or benchmark.
    client.call(QStringLiteral("RollbackTrans"), {0});
    state.SetItemsProcessed(state.iterations());
}

}  // namespace arap::bench
