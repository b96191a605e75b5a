#pragma once
// The database behind arap-server: one connection per session, statements in the backend's own dialect.

#include "core/DataPacket.h"

#include <QString>
#include <QVariantList>
#include <memory>
#include <stdexcept>

namespace arap::server {

// A statement or transaction failure; what() is the text the client sees as its error.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit DbError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// A statement that writes the company database was met inside a read-only transaction
// (DbConnection::beginSnapshot); the caller rolls back and runs its work again under the write lock.
class WriteLockNeeded : public DbError {
public:
    WriteLockNeeded() : DbError(QStringLiteral("a statement that writes ran in a read-only transaction")) {}
};

// The transaction lost a race with another session's (a database that does not serialise writers
// found that both cannot commit); run again from its start, it may well succeed.
class SerializationFailure : public DbError {
public:
    using DbError::DbError;
};

// Takes the cells of a row one by one, straight from the backend's own buffers.
class CellWriter {
public:
    virtual ~CellWriter() = default;
    virtual void beginRow() = 0;
    virtual void nullCell() = 0;
    virtual void textCell(const char* utf8, qsizetype length) = 0;
    virtual void intCell(qint64 value) = 0;
    virtual void realCell(double value) = 0;
    virtual void variantCell(const QVariant& value) = 0;  // anything else (dates, blobs, odd storage)
    virtual void endRow() = 0;
};

// Receives the rows of one statement as they come out of the backend.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void columns(const QVector<PacketColumn>& cols) = 0;  // called once, before any row
    virtual void row(const PacketRow& values) = 0;
    // A sink that can take cells without QVariant (the answer's packet) returns its writer here;
    // the backend then uses it for the rows after columns().
    virtual CellWriter* cellWriter() { return nullptr; }
};

// Collects a statement's rows in memory.
class ResultSetSink : public RowSink {
public:
    ResultSet rs;
    void columns(const QVector<PacketColumn>& cols) override { rs.columns = cols; }
    void row(const PacketRow& values) override { rs.rows.append(values); }
};

// One session's connection to the company database.
class DbConnection {
public:
    virtual ~DbConnection() = default;

    // Write transaction (serialised against other sessions' writes); nothing nests.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;  // no-op without an open transaction
    virtual bool inTransaction() const = 0;
    // A scope inside the open transaction whose work can be undone alone (a procedure's writes
    // inside the client's transaction): what ran since beginScope() is kept by endScope(true)
    // and undone by endScope(false). Scopes do not nest.
    virtual void beginScope() = 0;
    virtual void endScope(bool keep) = 0;
    // Read-only transaction: one snapshot of the database, no write lock, so it never waits for
    // another session's writer and never blocks one. Temporary tables may still be written; a
    // statement that would write the company database throws WriteLockNeeded before it runs.
    // Ended by commit() or rollback(). Backends without such a mode open a write transaction.
    virtual void beginSnapshot() { begin(); }

    // Runs one statement with positional parameters ("?" or "?NNN"). When the statement
    // yields columns, they and every row go to sink (when given). Answers the rows changed.
    virtual qint64 execute(const QString& sql, const QVariantList& params = {}, RowSink* sink = nullptr) = 0;

    // Convenience: runs a statement and keeps its rows.
    ResultSet query(const QString& sql, const QVariantList& params = {}) {
        ResultSetSink s;
        execute(sql, params, &s);
        return std::move(s.rs);
    }
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        ResultSet rs = query(sql, params);
        return rs.rows.isEmpty() || rs.rows[0].isEmpty() ? QVariant() : rs.rows[0][0];
    }

    // The #tables this session made, with their columns as the statement that made each typed
    // them: (column, declared type). A table made or dropped inside a transaction that rolls
    // back is as it was before it. An empty list forgets the table.
    virtual void noteTemporaryTable(const QString& name, const QVector<QPair<QString, QString>>& columns) {
        Q_UNUSED(name);
        Q_UNUSED(columns);
    }
    virtual QVector<QPair<QString, QString>> temporaryTable(const QString& name) const {
        Q_UNUSED(name);
        return {};
    }

    // The columns of a company table in their order, (name, declared type); empty for a table
    // the schema does not have.
    virtual QVector<QPair<QString, QString>> tableColumns(const QString& table) const {
        Q_UNUSED(table);
        return {};
    }

    // True when a column of this name is declared as text in every table that has it.
    virtual bool isTextColumn(const QString& name) const = 0;
    // The declared type of a column of a table ("money", "varchar(40)"); with an empty table, of a
    // column name that every table having it declares the same. Empty otherwise.
    virtual QString columnDecl(const QString& table, const QString& column) const = 0;
};

}  // namespace arap::server
