/*
 * Implements the shared procedure helpers. runDialect fills a dialect statement's numbered places
 * with values, translates it with the thread's current translator (set by a TranslatorScope) and
 * runs every resulting step. The argument helpers check the count, order and date forms of a
 * call's arguments and throw DbError naming the procedure. A writing procedure creates a
 * WriteScope, does its writes, then calls commit(); if commit() is never reached, the destructor
 * undoes the writes.
 */
#include "server/procedures/ProcSupport.h"

#include "core/SqlText.h"
#include "server/tsql/Translator.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace arap::server::procedures::support {

ResultSet runDialect(DbConnection& db, const QString& tsql, const QVariantList& values)
{
    const tsql::Translator* tr = currentTranslator();
    if (!tr)
        throw DbError(QStringLiteral("no statement translator for a procedure"));
    // one pass, so that a value's own text is never read as a place of another value
    QString text;
    for (qsizetype i = 0; i < tsql.size(); ++i) {
        int n = 0;
        qsizetype j = i + 1;
        // The whole run of digits after a percent sign is read, so with ten values "%10" takes the
        // tenth value rather than the first value followed by "0".
        while (tsql[i] == u'%' && j < tsql.size() && tsql[j].isDigit())
            n = n * 10 + tsql[j++].digitValue();
        // A lone percent sign, "%0", or a number beyond the values leaves the text as written. For
        // example, "%5" with three values stays "%5".
        if (n >= 1 && n <= values.size()) {
            const QVariant& v = values[n - 1];
            if (v.isNull())
                text += QStringLiteral("null");
            else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                text += QString::number(v.toLongLong());  // digits and a minus only
            else
                text += sqlQuote(v.toString());
            // This moves i to the last digit of the place, so the loop's ++i continues just after
            // it.
            i = j - 1;
        } else {
            text += tsql[i];
        }
    }
    tsql::Batch batch;
    try {
        batch = tr->translate(text);
    } catch (const tsql::TranslateError& e) {
        throw DbError(e.text());
    }
    ResultSet rows;
    // Steps run in order. Only the rows of the last step that returns rows are kept, and the
    // result is empty when no step returns rows.
    for (const tsql::Step& s : batch.steps) {
        if (s.kind != tsql::Step::Kind::Sql)
            throw DbError(QStringLiteral("a procedure's statement is not a plain statement"));
        ResultSetSink sink;
        db.execute(s.sql, s.params, &sink);
        if (s.returnsRows)
            rows = std::move(sink.rs);
    }
    return rows;
}

void expectArgs(const QString& proc, const QVector<ProcArg>& args, int inputs, int outputs,
                const QString& inputNames)
{
    bool ok = args.size() == inputs + outputs;
    // The first `inputs` arguments must be inputs and the rest outputs. With 4 inputs and 1
    // output, arguments 0 to 3 are inputs and argument 4 is the output.
    for (int i = 0; ok && i < args.size(); ++i)
        ok = args[i].output == (i >= inputs);
    if (ok)
        return;
    QString want = QStringLiteral("%1 个输入参数（%2）").arg(inputs).arg(inputNames);
    if (outputs > 0)
        want += QStringLiteral("，其后 %1 个输出参数").arg(outputs);
    int gotOut = 0;
    for (const ProcArg& a : args)
        gotOut += a.output ? 1 : 0;
    throw DbError(QStringLiteral("过程 %1 的参数不正确：需要 %2，实际收到 %3 个输入参数和 %4 个输出参数")
                      .arg(proc, want)
                      .arg(args.size() - gotOut)
                      .arg(gotOut));
}

QString text(const QVector<ProcArg>& args, int i)
{
    const QVariant& v = args[i].value;
    return v.isNull() ? QString() : v.toString().trimmed();
}

QString dateArg(const QString& proc, const QVector<ProcArg>& args, int i)
{
    const QString s = text(args, i);
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The pattern forces exact digit counts, and the QDate check then refuses impossible days such
    // as "2023-02-30".
    if (!form.match(s).hasMatch() || !QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).isValid())
        throw DbError(QStringLiteral("过程 %1 的第 %2 个参数应为日期（yyyy-mm-dd），收到“%3”")
                          .arg(proc).arg(i + 1).arg(s));
    return s;
}

QString dateTimeArg(const QString& proc, const QVector<ProcArg>& args, int i)
{
    const QString s = text(args, i);
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    if (!form.match(s).hasMatch()
        || !QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        throw DbError(QStringLiteral("过程 %1 的第 %2 个参数应为日期时间（yyyy-mm-dd hh:mm:ss），收到“%3”")
                          .arg(proc).arg(i + 1).arg(s));
    return s;
}

WriteScope::WriteScope(DbConnection& db) : m_db(db)
{
    if (m_db.inTransaction()) {
        m_db.beginScope();
    } else {
        m_db.begin();
        m_ownTransaction = true;
    }
}

WriteScope::~WriteScope()
{
    if (m_done)
        return;
    try {
        if (m_ownTransaction) {
            m_db.rollback();
        } else {
            m_db.endScope(false);
        }
    } catch (...) {
        // The failure that brought us here is already on its way to the caller; a broken
        // connection makes the caller's own rollback undo everything anyway.
    }
}

void WriteScope::commit()
{
    if (m_ownTransaction)
        m_db.commit();
    else
        m_db.endScope(true);
    // This is set only after commit or endScope returns. If either throws, the destructor still
    // rolls back or ends the scope unsuccessfully.
    m_done = true;
}

ProcOutcome message(const QString& text)
{
    ProcOutcome out;
    out.outputs.append(text);
    return out;
}

int statusOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    // Going through text means "3 " and a stored 3 both give 3, while "2.5" or "abc" give 0.
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

}  // namespace arap::server::procedures::support
