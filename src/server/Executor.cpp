#include "server/Executor.h"

#include "server/procedures/Procedures.h"

#include <QHash>
#include <QRandomGenerator>
#include <QThread>

namespace arap::server {

namespace {

// Procedures that only read: they run without the write lock.
bool procedureOnlyReads(const QString& name) {
    static const QStringList readers{QStringLiteral("type"), QStringLiteral("base"), QStringLiteral("getbase"),
                                     QStringLiteral("bs_ic_get_unitchanged")};
    return readers.contains(name.trimmed(), Qt::CaseInsensitive);
}

// Whether a step may change the company database (temporary tables live in the session's own
// temp schema and need no write lock), as the translation of the statement tells it.
bool stepWrites(const tsql::Step& s) {
    switch (s.kind) {
    case tsql::Step::Kind::Exec: return !procedureOnlyReads(s.proc);  // procedures may write (numbers, audits)
    case tsql::Step::Kind::Sql: return s.writesDatabase;
    default: return false;
    }
}

// Passes rows on and remembers whether any were passed.
class WatchedSink : public RowSink {
public:
    explicit WatchedSink(RowSink* inner) : m_inner(inner) {}
    void columns(const QVector<PacketColumn>& cols) override {
        m_used = true;
        m_inner->columns(cols);
    }
    void row(const PacketRow& values) override {
        m_used = true;
        m_inner->row(values);
    }
    CellWriter* cellWriter() override { return m_inner->cellWriter(); }  // only after columns()
    bool used() const { return m_used; }

private:
    RowSink* m_inner;
    bool m_used = false;
};

// How often a batch that lost a race with another session's transaction is run.
constexpr int kAttempts = 20;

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
    const tsql::Batch batch =
        m_tr.translate(tsqlText, [this](const QString& table) { return m_db.temporaryTable(table); });
    procedures::TranslatorScope scope(m_tr);
    if (m_db.inTransaction()) {
        runSteps(batch, sink);
        return;
    }
    bool writes = false;
    for (const tsql::Step& s : batch.steps) writes = writes || stepWrites(s);
    inOwnTransaction(writes, sink, [&](RowSink* s) { runSteps(batch, s); });
}

// Outside a client transaction every batch is one transaction of its own: a read-only one when it
// only reads (no waiting for, and no blocking of, another session's writer), else the write lock.
void BatchExecutor::inOwnTransaction(bool writes, RowSink* sink, const std::function<void(RowSink*)>& work) {
    if (!writes) {
        WatchedSink watched(sink);
        m_db.beginSnapshot();
        try {
            work(sink ? &watched : nullptr);
            m_db.commit();
            return;
        } catch (const WriteLockNeeded&) {
            m_db.rollback();
            if (watched.used()) throw DbError(QStringLiteral("a batch that answers rows before it writes cannot run outside a transaction"));
        } catch (...) {
            m_db.rollback();
            throw;
        }
    }
    // A database that lets writers run side by side may fail one of two that collide; the batch
    // is the whole transaction here, so it runs again (as long as nothing was answered yet).
    for (int attempt = 1;; ++attempt) {
        WatchedSink watched(sink);
        m_db.begin();
        try {
            work(sink ? &watched : nullptr);
            m_db.commit();
            return;
        } catch (const SerializationFailure&) {
            m_db.rollback();
            if (watched.used() || attempt >= kAttempts) throw;
            QThread::msleep(QRandomGenerator::global()->bounded(1, 5 * attempt + 2));
        } catch (...) {
            m_db.rollback();
            throw;
        }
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
            if (s.tableChange == tsql::Step::TableChange::Made) m_db.noteTemporaryTable(s.table, s.tableColumns);
            else if (s.tableChange == tsql::Step::TableChange::Dropped) m_db.noteTemporaryTable(s.table, {});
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
    procedures::TranslatorScope scope(m_tr);
    auto run = [&](RowSink* s) {
        procedures::ProcOutcome out = (*fn)(m_db, pa);
        if (out.rows) emitResultSet(*out.rows, s);
        else if (s) s->columns({});
    };
    if (m_db.inTransaction()) {
        run(sink);
        return;
    }
    inOwnTransaction(!procedureOnlyReads(name), sink, run);
}

}  // namespace arap::server
