#pragma once
// The data module: the one connection to the application server and the scratch datasets,
// plus the helpers every window runs its statements through.

#include "core/ClientDataSet.h"
#include "protocol/Client.h"

#include <QDateTime>
#include <QObject>
#include <memory>

namespace arap::client {

// The socket connection to the application server ("TAV.TAVDB"); operations are called by name.
class TSocketConnection : public QObject {
    Q_OBJECT
public:
    explicit TSocketConnection(QObject* parent = nullptr);
    ~TSocketConnection() override;

    QString ServerName = QStringLiteral("TAV.TAVDB");
    QString ServerGUID = QStringLiteral("{9A43B102-B3F3-4E22-92EF-6DC82E1158D0}");
    QString Host = QStringLiteral("127.0.0.1");  // may carry ":port"
    int Port = 211;

    // Connects (true) or disconnects (false); connecting raises ConnectionLost on failure.
    void setConnected(bool on);
    bool connected() const;

    // The server's operations. A broken connection raises ConnectionLost. err is the caller's
    // LastServerError: set to the server's text on failure, emptied on success.
    ResultSet OpenQuery(int flag, const QString& sql, QString& err);   // failure raises AppError(err)
    // The same, the rows handed to `rows` as they are decoded (rows of a failed answer included:
    // the caller drops them when this raises).
    void OpenQuery(int flag, const QString& sql, QString& err, RowSink& rows);
    int ExecQuery(int flag, const QString& sql, QString& err);         // 0 on failure
    void BeginTrans(int flag = 0);
    void CommitTrans(int flag = 0);
    void RollbackTrans(int flag = 0);
    QDateTime Back_SysTime();
    QString GetPK(QString& err);
    ResultSet GetProResult(int a, int b, const QString& procedure, const QString& parameters, QString& err);
    void MakeDataFile(QString& table, QString& condition, QString& target, QString& corp, QString& machine, QString& flag,
                      QString& mode);
    QString Display_Format(int& decimals);  // GetFunc's function
    ResultSet GetBase(const QString& corp, int a, int b, QString& err);  // GetBill's function

private:
    protocol::Answer call(const QString& op, const QVariantList& args, RowSink* rows = nullptr);
    std::unique_ptr<protocol::Client> m_client;
};

// The data module (one instance per entry-point call).
class TDMMain : public QObject {
    Q_OBJECT
public:
    explicit TDMMain(QObject* parent = nullptr);
    ~TDMMain() override;

    TSocketConnection* SC_Client;
    ClientDataSet* CDS_Public;
    ClientDataSet* CDS_Temp;
    ClientDataSet* CDS_P;
    ClientDataSet* CDS_Temps;
};

// The current data module; nullptr outside an entry-point call.
TDMMain* DMMain();

// Loads the rows of one statement into a dataset (filter text cleared, filtering off).
// Failure raises AppError with the server's text (LastServerError), never the statement.
void OpenSQL(ClientDataSet& ds, const QString& sql);
// Runs one statement that returns no rows; 0 from the server raises AppError(LastServerError).
void ExecSQL(const QString& sql);
// The statements of one write sent to the server together instead of one round trip each. While
// a StatementBatch lives, ExecSQL gathers its statements and sends them as one batch when about
// 128 K characters have gathered, at flush(), and before any OpenSQL or ServerNow (so a read sees
// every write made before it). Only for use inside a transaction: a failing statement raises at
// the send that carries it, with the server's text, and the transaction is rolled back whole.
//
//   ServerTransaction t;
//   StatementBatch batch;
//   for (...) ExecSQL(...);   // gathered
//   batch.flush();             // sent; raises AppError like ExecSQL
//   t.commit();
class StatementBatch {
public:
    StatementBatch();
    ~StatementBatch();  // what was never sent is dropped (the transaction is being rolled back)
    StatementBatch(const StatementBatch&) = delete;
    StatementBatch& operator=(const StatementBatch&) = delete;
    void add(const QString& sql);
    void flush();
    static constexpr qsizetype kMaxChars = 128 * 1024;

private:
    QString m_text;
    StatementBatch* m_outer;
};
// The batch ExecSQL gathers into, nullptr when none.
StatementBatch* currentStatementBatch();

// OpenSQL, then whether any row came back.
bool OpenSQLHasRows(ClientDataSet& ds, const QString& sql);
// The server's current date and time.
QDateTime ServerNow();

// Where the diagnostic trace of failing statements goes: "<log folder>/arap-trace.log" (the folder
// is ARAP_LOG_DIR when set, else the user's application data folder).
QString traceFilePath();
void TraceFailure(const QString& statement);

}  // namespace arap::client
