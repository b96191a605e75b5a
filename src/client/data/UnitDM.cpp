/*
 * Carries every server call of the client through one socket connection, and runs the statement
 * helpers on top of it. Each named operation goes through protocol::Client; a connection error
 * becomes ConnectionLost, and a refused answer becomes AppError (ExecQuery instead answers 0).
 * TDMMain owns that connection and the scratch datasets, and makes itself the current module that
 * server() reads. ExecSQL either sends a statement at once or queues it in the innermost live
 * StatementBatch; OpenSQL and ServerNow flush that batch first. Failed sends and loads are
 * appended to a trace file together with LastServerError.
 */
#include "client/data/UnitDM.h"

#include "client/data/Errors.h"
#include "client/data/LoginContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace arap::client {

namespace {
// The current module: set by the most recently constructed TDMMain, and cleared only by that same
// instance's destructor.
TDMMain* g_dm = nullptr;
}

TSocketConnection::TSocketConnection(QObject* parent) : QObject(parent) {}
TSocketConnection::~TSocketConnection() = default;

void TSocketConnection::setConnected(bool on) {
    // Disconnecting just releases the client, so connected() answers false afterwards.
    if (!on) {
        m_client.reset();
        return;
    }
    // An open connection is kept as it is, so a changed Host or Port takes effect only after a
    // disconnect.
    if (connected()) return;
    QString address = Host.trimmed();
    // A bare host takes the connection's port; "host:port" carries its own.
    QString h;
    quint16 p = 0;
    if (!protocol::parseHostPort(address, &h, &p)) throw ConnectionLost(QStringLiteral("服务器地址无效：%1").arg(Host));
    // Any colon counts as an explicit port unless the whole address is a bracketed host; e.g.
    // "server" with Port 211 becomes "server:211", and a parsed host that itself holds colons is
    // rebracketed before ":211" is appended.
    const bool hasPort = address.contains(QLatin1Char(':')) && !(address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')));
    if (!hasPort) address = (h.contains(QLatin1Char(':')) ? QLatin1Char('[') + h + QLatin1Char(']') : h) + QLatin1Char(':') + QString::number(Port);
    // The new client replaces m_client only once connectTo succeeds, so a failed attempt leaves
    // the earlier state untouched.
    auto c = std::make_unique<protocol::Client>();
    try {
        c->connectTo(address);
    } catch (const protocol::ConnectionError& e) {
        throw ConnectionLost(e.text());
    }
    m_client = std::move(c);
}

bool TSocketConnection::connected() const { return m_client && m_client->isConnected(); }

// Every operation passes through here; a broken connection drops the client, so later calls raise
// ConnectionLost until setConnected(true) runs again.
protocol::Answer TSocketConnection::call(const QString& op, const QVariantList& args, RowSink* rows) {
    if (!m_client) throw ConnectionLost(QStringLiteral("没有连接到应用服务器"));
    try {
        return m_client->call(op, args, protocol::Client::kCallTimeoutMs, rows);
    } catch (const protocol::ConnectionError& e) {
        m_client.reset();
        throw ConnectionLost(e.text());
    }
}

ResultSet TSocketConnection::OpenQuery(int flag, const QString& sql, QString& err) {
    // The caller's err is sent along as an argument as well, and is then overwritten by the
    // answer.
    const protocol::Answer a = call(QStringLiteral("OpenQuery"), {flag, sql, err});
    if (!a.ok) {
        err = a.error;
        throw AppError(err);
    }
    err.clear();
    return a.packet.value_or(ResultSet());
}

void TSocketConnection::OpenQuery(int flag, const QString& sql, QString& err, RowSink& rows) {
    const protocol::Answer a = call(QStringLiteral("OpenQuery"), {flag, sql, err}, &rows);
    if (!a.ok) {
        err = a.error;
        throw AppError(err);
    }
    err.clear();
}

int TSocketConnection::ExecQuery(int flag, const QString& sql, QString& err) {
    const protocol::Answer a = call(QStringLiteral("ExecQuery"), {flag, sql, err});
    if (!a.ok) {
        err = a.error;
        // A refused statement does not raise here; sendStatements treats the 0 as failure and
        // raises with err.
        return 0;
    }
    err.clear();
    return int(a.result.toLongLong());
}

namespace {
void requireOk(const protocol::Answer& a) {
    if (!a.ok) throw AppError(a.error);
}
}  // namespace

void TSocketConnection::BeginTrans(int flag) { requireOk(call(QStringLiteral("BeginTrans"), {flag})); }
void TSocketConnection::CommitTrans(int flag) { requireOk(call(QStringLiteral("CommitTrans"), {flag})); }
void TSocketConnection::RollbackTrans(int flag) { requireOk(call(QStringLiteral("RollbackTrans"), {flag})); }

QDateTime TSocketConnection::Back_SysTime() {
    const protocol::Answer a = call(QStringLiteral("Back_SysTime"), {});
    requireOk(a);
    return a.result.toDateTime();
}

QString TSocketConnection::GetPK(QString& err) {
    const protocol::Answer a = call(QStringLiteral("GetPK"), {err});
    if (!a.ok) {
        err = a.error;
        throw AppError(err);
    }
    err.clear();
    return a.result.toString();
}

ResultSet TSocketConnection::GetProResult(int x, int y, const QString& procedure, const QString& parameters, QString& err) {
    const protocol::Answer a = call(QStringLiteral("GetProResult"), {x, y, procedure, parameters, err});
    if (!a.ok) {
        err = a.error;
        throw AppError(err);
    }
    err.clear();
    return a.packet.value_or(ResultSet());
}

void TSocketConnection::MakeDataFile(QString& table, QString& condition, QString& target, QString& corp, QString& machine,
                                     QString& flag, QString& mode) {
    requireOk(call(QStringLiteral("MakeDataFile"), {table, condition, target, corp, machine, flag, mode}));
}

QString TSocketConnection::Display_Format(int& decimals) {
    // GetFunc must succeed before Display_Format is asked; decimals is updated only when the
    // answer carries an out value.
    requireOk(call(QStringLiteral("GetFunc"), {}));
    const protocol::Answer a = call(QStringLiteral("Display_Format"), {decimals});
    requireOk(a);
    if (!a.out.isEmpty()) decimals = int(a.out[0].toLongLong());
    return a.result.toString();
}

ResultSet TSocketConnection::GetBase(const QString& corp, int x, int y, QString& err) {
    // GetBill must succeed first; its failure raises AppError without touching err.
    requireOk(call(QStringLiteral("GetBill"), {}));
    const protocol::Answer a = call(QStringLiteral("GetBase"), {corp, x, y, err});
    if (!a.ok) {
        err = a.error;
        throw AppError(err);
    }
    err.clear();
    return a.packet.value_or(ResultSet());
}

// The connection and datasets are children of the module and are destroyed with it; the last step
// makes this module the current one.
TDMMain::TDMMain(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DMMain"));
    SC_Client = new TSocketConnection(this);
    SC_Client->setObjectName(QStringLiteral("SC_Client"));
    CDS_Public = new ClientDataSet(this);
    CDS_Public->setObjectName(QStringLiteral("CDS_Public"));
    CDS_Temp = new ClientDataSet(this);
    CDS_Temp->setObjectName(QStringLiteral("CDS_Temp"));
    CDS_P = new ClientDataSet(this);
    CDS_P->setObjectName(QStringLiteral("CDS_P"));
    CDS_Temps = new ClientDataSet(this);
    CDS_Temps->setObjectName(QStringLiteral("CDS_Temps"));
    g_dm = this;
}

TDMMain::~TDMMain() {
    // The pointer is cleared only if it still points here, so destroying an older module leaves a
    // newer one current.
    if (g_dm == this) g_dm = nullptr;
}

TDMMain* DMMain() { return g_dm; }

namespace {
// With no current module this raises ConnectionLost; OpenSQL converts that to AppError, while
// sendStatements passes it on unchanged.
TSocketConnection& server() {
    if (!g_dm) throw ConnectionLost(QStringLiteral("没有连接到应用服务器"));
    return *g_dm->SC_Client;
}
}  // namespace

namespace {
StatementBatch* g_batch = nullptr;

void sendStatements(const QString& sql) {
    // err is LastServerError itself, so the server's text lands where both TraceFailure and the
    // raised AppError read it.
    QString& err = loginContext().LastServerError;
    if (server().ExecQuery(0, sql, err) == 0) {
        TraceFailure(sql);
        throw AppError(err);
    }
}

void flushStatements() {
    if (g_batch) g_batch->flush();
}
}  // namespace

// Batches form a stack: construction pushes, destruction pops back to m_outer, so they must end in
// reverse order of creation; the destructor sends nothing.
StatementBatch::StatementBatch() : m_outer(g_batch) { g_batch = this; }

StatementBatch::~StatementBatch() { g_batch = m_outer; }

void StatementBatch::add(const QString& sql) {
    // The gathered text is sent first when the new statement would push it past kMaxChars; e.g.
    // 100 K queued plus 40 K new sends the 100 K and starts afresh. A lone oversized statement
    // still goes out whole.
    if (!m_text.isEmpty() && m_text.size() + sql.size() > kMaxChars) flush();
    if (!m_text.isEmpty()) m_text += QLatin1Char('\n');
    m_text += sql;
}

void StatementBatch::flush() {
    if (m_text.isEmpty()) return;
    // The text is taken out before sending, so a statement that raised is not sent again by a
    // later flush.
    const QString text = std::move(m_text);
    m_text.clear();
    sendStatements(text);
}

StatementBatch* currentStatementBatch() { return g_batch; }

void OpenSQL(ClientDataSet& ds, const QString& sql) {
    // Queued writes go out first so this read sees them; a failing batched statement raises here
    // before any query.
    flushStatements();
    // A filter left by an earlier use must not hide rows: cleared with the load, in one reset.
    QString& err = loginContext().LastServerError;
    try {
        // Each frame of a long answer goes straight into the dataset's own row form; the dataset
        // takes the rows only once the whole answer has come.
        PacketLoad load(ds);
        server().OpenQuery(0, sql, err, load);
        if (!ds.loadPacket(load, ClientDataSet::ClearFilter)) throw AppError(ds.errorString());
    } catch (const ConnectionLost& e) {
        err = e.message();
        TraceFailure(sql);
        throw AppError(err);
    } catch (const AppError&) {
        TraceFailure(sql);
        throw AppError(err);
    }
}

void ExecSQL(const QString& sql) {
    // Inside a batch the statement is only queued; its failure surfaces at a later flush, OpenSQL
    // or ServerNow.
    if (g_batch) {
        g_batch->add(sql);
        return;
    }
    sendStatements(sql);
}

bool OpenSQLHasRows(ClientDataSet& ds, const QString& sql) {
    OpenSQL(ds, sql);
    // The cursor is left on the first row.
    ds.last();
    ds.first();
    return ds.recordCount() > 0;
}

QDateTime ServerNow() {
    // Queued writes are flushed first, the same as before a read.
    flushStatements();
    return server().Back_SysTime();
}

QString traceFilePath() {
    // A set, non-empty ARAP_LOG_DIR wins; otherwise the "arap" folder under the generic data
    // location is used.
    QString dir = qEnvironmentVariable("ARAP_LOG_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/arap");
    return dir + QStringLiteral("/arap-trace.log");
}

void TraceFailure(const QString& statement) {
    const QString text = QStringLiteral("错误信息：") + loginContext().LastServerError + QLatin1Char('\n') +
                         QStringLiteral("错误语句：") + statement;
    const QString path = traceFilePath();
    // The folder is created on demand; if the file cannot be opened, nothing is written and the
    // caller sees no error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;  // tracing never disturbs the caller
    QTextStream out(&f);
    out.setEncoding(QStringConverter::Utf8);
    // Each entry is a local timestamp, the server text and the statement, ending with a blank
    // line, written as UTF-8.
    out << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << ' ' << text << "\n\n";
}

}  // namespace arap::client
