#pragma once
// A fresh PostgreSQL company database per test server, when the tests run against PostgreSQL.
//
// ARAP_TEST_PG holds a key=value connection string of a database the tests may use to make
// others (e.g. "dbname=postgres"; host, port, user and password may come from the PG*
// variables). Unset, every test server uses the embedded database. The company schema is made
// once per cluster in a template database (one with, one without the demo companies) and each
// test database is copied from it.

#include "server/postgres/PgBackend.h"

#include <QCoreApplication>
#include <QString>
#include <QUuid>
#include <libpq-fe.h>
#include <memory>

namespace arap::testing {

inline QString pgTestAdmin() { return QString::fromLocal8Bit(qgetenv("ARAP_TEST_PG")); }
inline bool pgTestMode() { return !pgTestAdmin().isEmpty(); }

class PgTestDatabase {
public:
    explicit PgTestDatabase(bool demo) {
        const QString tpl = demo ? QStringLiteral("arap_template_demo") : QStringLiteral("arap_template_plain");
        PGconn* admin = open(pgTestAdmin());
        // One test program at a time makes the templates.
        run(admin, "SELECT pg_advisory_lock(2113)");
        const bool have = value(admin, QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(tpl)) != QLatin1String("0");
        if (!have) {
            run(admin, QStringLiteral("CREATE DATABASE %1_making").arg(tpl));
            try {
                server::PgDatabase::create(infoFor(tpl + QStringLiteral("_making")), demo);
            } catch (...) {
                run(admin, QStringLiteral("DROP DATABASE %1_making").arg(tpl));
                run(admin, "SELECT pg_advisory_unlock(2113)");
                PQfinish(admin);
                throw;
            }
            addCheckFunctions(tpl + QStringLiteral("_making"));
            run(admin, QStringLiteral("ALTER DATABASE %1_making RENAME TO %1").arg(tpl));
        }
        m_name = freshName();
        run(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, tpl));
        run(admin, "SELECT pg_advisory_unlock(2113)");
        PQfinish(admin);
    }
    // A fresh database holding a copy of an embedded database file (a test's own small schema
    // and rows), made the way --migrate-from makes one: citext texts, numeric amounts, the
    // trailing-blank triggers and the dialect's functions.
    static std::unique_ptr<PgTestDatabase> copyOf(const QString& sqlitePath) {
        std::unique_ptr<PgTestDatabase> db(new PgTestDatabase());
        PGconn* admin = open(pgTestAdmin());
        try {
            run(admin, QStringLiteral("CREATE DATABASE %1").arg(db->m_name));
        } catch (...) {
            PQfinish(admin);
            throw;
        }
        PQfinish(admin);
        server::PgDatabase::migrateFrom(sqlitePath, db->connInfo());
        return db;
    }
    ~PgTestDatabase() {
        PGconn* admin = PQconnectdb(pgTestAdmin().toUtf8().constData());
        if (PQstatus(admin) == CONNECTION_OK)
            PQclear(PQexec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name).toUtf8().constData()));
        PQfinish(admin);
    }
    QString connInfo() const { return infoFor(m_name); }

private:
    PgTestDatabase() : m_name(freshName()) {}
    static QString freshName() { return QStringLiteral("arap_test_") + QUuid::createUuid().toString(QUuid::Id128).left(16); }
    // The tests read what was stored through direct() with a few functions of the embedded
    // database (printf('%.2f', x), group_concat); the test databases get them too.
    static void addCheckFunctions(const QString& db) {
        PGconn* c = open(infoFor(db));
        try {
            run(c, QStringLiteral(
                       "CREATE FUNCTION printf(fmt text, x numeric) RETURNS text LANGUAGE sql IMMUTABLE AS $$ "
                       "SELECT CASE WHEN fmt ~ '^%\\.[0-9]f$' THEN to_char(round(x, substr(fmt, 3, 1)::integer), "
                       "'FM999999999999990' || CASE WHEN substr(fmt, 3, 1) = '0' THEN '' ELSE '.' || repeat('0', substr(fmt, 3, 1)::integer) END) "
                       "ELSE format(replace(fmt, '%d', '%s'), x) END $$;"
                       "CREATE FUNCTION group_concat_step(state text, v text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ "
                       "SELECT CASE WHEN v IS NULL THEN state WHEN state IS NULL THEN v ELSE state || ',' || v END $$;"
                       "CREATE AGGREGATE group_concat(text) (SFUNC = group_concat_step, STYPE = text);"));
        } catch (...) {
            PQfinish(c);
            throw;
        }
        PQfinish(c);
    }
    static QString infoFor(const QString& db) { return pgTestAdmin() + QStringLiteral(" dbname=") + db; }
    static PGconn* open(const QString& info) {
        PGconn* c = PQconnectdb(info.toUtf8().constData());
        if (PQstatus(c) != CONNECTION_OK) {
            const QString why = QString::fromUtf8(PQerrorMessage(c));
            PQfinish(c);
            throw server::DbError(QStringLiteral("test database: %1").arg(why));
        }
        return c;
    }
    static void run(PGconn* c, const QString& sql) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        const QString why = QString::fromUtf8(PQerrorMessage(c));
        PQclear(r);
        if (!ok) throw server::DbError(QStringLiteral("test database: %1").arg(why));
    }
    static QString value(PGconn* c, const QString& sql) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const QString v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return v;
    }
    QString m_name;
};

}  // namespace arap::testing
