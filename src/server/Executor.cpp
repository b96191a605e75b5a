#include "server/Executor.h"

#include "server/procedures/Procedures.h"

#include <QHash>

namespace arap::server {

namespace {

bool stepWrites(const tsql::Step& s) {
    switch (s.kind) {
    case tsql::Step::Kind::Exec: return true;  // procedures may write (numbers, audits)
    // the translation tells a query (rows, nothing written) from every other statement: inserts,
    // updates, deletes and the temporary tables a batch makes and drops
    case tsql::Step::Kind::Sql: return !s.returnsRows;
    default: return false;
    }
}

bool stepMayAnswer(const tsql::Step& s) {
    switch (s.kind) {
    case tsql::Step::Kind::Sql: return s.returnsRows;
    case tsql::Step::Kind::Exec:
    case tsql::Step::Kind::SelectVars: return true;
    default: return false;
    }
}

void emitResultSet(const ResultSet& rs, RowSink* sink) {
    if (!sink) return;
    sink->columns(rs.columns);
    for (const PacketRow& r : rs.rows) sink->row(r);
}

}  // namespace

void BatchExecutor::run(const QString& tsqlText, RowSink* sink) {
    const tsql::Batch batch = m_tr.translate(tsqlText);
    bool writes = false;
    for (const tsql::Step& s : batch.steps) writes = writes || stepWrites(s);
    if (m_db.inTransaction() || !writes) {
        runSteps(batch, sink);
        return;
    }
    m_db.begin();
    try {
        runSteps(batch, sink);
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

void BatchExecutor::runSteps(const tsql::Batch& batch, RowSink* sink) {
    int answerStep = -1;
    for (int i = 0; i < batch.steps.size(); ++i)
        if (stepMayAnswer(batch.steps[i])) answerStep = i;

    QHash<QString, QVariant> vars;  // keys lower-cased, with '@'
    for (int i = 0; i < batch.steps.size(); ++i) {
        const tsql::Step& s = batch.steps[i];
        RowSink* target = i == answerStep ? sink : nullptr;
        switch (s.kind) {
        case tsql::Step::Kind::Sql:
            m_db.execute(s.sql, s.params, target);
            break;
        case tsql::Step::Kind::Declare:
            vars.insert(s.var.toLower(), QVariant());
            break;
        case tsql::Step::Kind::Exec: {
            const procedures::ProcFn* fn = procedures::find(s.proc);
            if (!fn) throw DbError(QStringLiteral("Could not find stored procedure '%1'.").arg(s.proc));
            QVector<procedures::ProcArg> args;
            for (const tsql::CallArg& a : s.args) {
                if (a.var.isEmpty()) {
                    args.append({a.literal, false});
                } else {
                    const QString key = a.var.toLower();
                    if (!vars.contains(key)) throw DbError(QStringLiteral("Must declare the scalar variable \"%1\".").arg(a.var));
                    args.append({vars.value(key), a.output});
                }
            }
            procedures::ProcOutcome out = (*fn)(m_db, args);
            int o = 0;
            for (const tsql::CallArg& a : s.args) {
                if (!a.output || a.var.isEmpty()) continue;
                if (o < out.outputs.size()) vars.insert(a.var.toLower(), out.outputs[o]);
                ++o;
            }
            if (target) {
                if (out.rows) emitResultSet(*out.rows, target);
                else target->columns({});
            }
            break;
        }
        case tsql::Step::Kind::SelectVars: {
            ResultSet rs;
            PacketRow row;
            for (int k = 0; k < s.vars.size(); ++k) {
                const QString key = s.vars[k].toLower();
                if (!vars.contains(key)) throw DbError(QStringLiteral("Must declare the scalar variable \"%1\".").arg(s.vars[k]));
                const QVariant v = vars.value(key);
                PacketColumn c;
                c.name = k < s.columnNames.size() ? s.columnNames[k] : QString();
                c.type = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ? FieldType::Integer
                       : v.typeId() == QMetaType::Double                                   ? FieldType::Float
                                                                                           : FieldType::Text;
                rs.columns.append(c);
                row.append(v);
            }
            rs.rows.append(row);
            emitResultSet(rs, target);
            break;
        }
        }
    }
}

void BatchExecutor::callProcedure(const QString& name, const QVariantList& args, RowSink* sink) {
    const procedures::ProcFn* fn = procedures::find(name);
    if (!fn) throw DbError(QStringLiteral("Could not find stored procedure '%1'.").arg(name));
    QVector<procedures::ProcArg> pa;
    for (const QVariant& v : args) pa.append({v, false});
    auto run = [&] {
        procedures::ProcOutcome out = (*fn)(m_db, pa);
        if (out.rows) emitResultSet(*out.rows, sink);
        else if (sink) sink->columns({});
    };
    if (m_db.inTransaction()) {
        run();
        return;
    }
    m_db.begin();
    try {
        run();
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

}  // namespace arap::server
