// A database file made by an earlier version is brought up to this version's format when the
// server opens it: its text indexes are rebuilt under the comparison that ignores trailing blanks.

#include "server/sqlite/SqliteBackend.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace arap::server;

namespace {

// Runs one statement on the file with SQLite alone (its own NOCASE, as earlier versions had it).
QVariant raw(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    QVariant out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        if (sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_type(st, 0) == SQLITE_TEXT
                      ? QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))))
                      : QVariant(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
    } else {
        out = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close_v2(db);
    return out;
}

}  // namespace

class TestUpgrade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newFileIsCurrent() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.db"));
        SqliteDatabase::create(path, false);
        QCOMPARE(raw(path, "PRAGMA user_version").toInt(), 1);
        QCOMPARE(SqliteDatabase::upgrade(path), QString());
    }

    void earlierFileIsReindexed() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.db"));
        SqliteDatabase::create(path, true);
        raw(path, "PRAGMA user_version=0");
        QCOMPARE(SqliteDatabase::upgrade(path), QString());
        QCOMPARE(raw(path, "PRAGMA user_version").toInt(), 1);
        QCOMPARE(raw(path, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    }

    // Two voucher numbers that differ only in trailing blanks were distinct keys before; under
    // this version's comparison they are one. The file is left as it was (nothing lost), the
    // server is told, and the step is tried again at the next start.
    void keysDifferingInTrailingBlanksAreReported() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.db"));
        SqliteDatabase::create(path, false);
        raw(path, "PRAGMA user_version=0");
        raw(path, "insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode) values ('A1', '0001', 'R3X')");
        raw(path, "insert into pr_ar_ar (pk_ar_ar, pk_corp, recpcode) values ('A2', '0001', 'R3X ')");
        QCOMPARE(raw(path, "select count(*) from pr_ar_ar").toInt(), 2);
        const QString warning = SqliteDatabase::upgrade(path);
        QVERIFY2(warning.contains(QLatin1String("trailing blanks")), qPrintable(warning));
        QCOMPARE(raw(path, "PRAGMA user_version").toInt(), 0);
        QCOMPARE(raw(path, "select count(*) from pr_ar_ar").toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
