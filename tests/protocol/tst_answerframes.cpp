// Long answers in several frames against a real server: the client gets every row exactly as
// produced, a failure after the first frames gives the failure and no rows, and the session goes
// on after either.

#include "protocol/Client.h"
#include "protocol/FrameSocket.h"
#include "support/SqlLiterals.h"
#include "support/TestServer.h"

#include <QtTest>

using namespace arap;
using namespace arap::protocol;
using arap::testing::TestServer;

namespace {

constexpr int kRows = 3000;

// Row i of the test table: a long text of its own, an amount (null every seventh row), a date.
QString nameOf(int i) { return QStringLiteral("客房 %1 ").arg(i).leftJustified(180, QLatin1Char('x')); }
bool amountIsNull(int i) { return i % 7 == 3; }
qint64 amountOf(int i) { return qint64(i) * 10007 - 15000000; }  // ten-thousandths, both signs
QDate dateOf(int i) { return QDate(2024, 1, 1).addDays(i % 400); }

using arap::testing::amountLiteral;

// One batch: the rows into a temporary table, then all of them out in order.
QString tableQuery() {
    QString sql = QStringLiteral("create table #t (id int, name varchar(200), mny money, d datetime)\n");
    for (int i = 0; i < kRows; ++i)
        sql += QStringLiteral("insert into #t values (%1, '%2', %3, '%4')\n")
                   .arg(i)
                   .arg(nameOf(i), amountIsNull(i) ? QStringLiteral("null") : amountLiteral(amountOf(i)),
                        dateOf(i).toString(Qt::ISODate));
    return sql + QStringLiteral("select id, name, mny, d from #t order by id");
}

// Sends an OpenQuery over a bare connection and reads the answer frame by frame.
struct Frames {
    int count = 0;
    Answer answer;
};
Frames readFrames(quint16 port, const QString& sql) {
    Frames out;
    FrameSocket s;
    QString err;
    if (!s.connectTo(QStringLiteral("127.0.0.1"), port, 5000, &err)) return out;
    Request q;
    q.id = 7;
    q.op = QStringLiteral("OpenQuery");
    q.args = {0, sql, QString()};
    if (!s.writeFrame(encodeRequest(q), 5000, &err)) return out;
    QByteArray payload;
    PacketReader reader;
    if (s.readFrame(&payload, kMaxAnswerFrame, 60000, &err) != ReadStatus::Ok) return out;
    if (!decodeAnswer(payload, &out.answer, &err, &reader)) return out;
    out.count = 1;
    while (out.answer.more) {
        if (s.readFrame(&payload, kMaxAnswerFrame, 60000, &err) != ReadStatus::Ok) return out;
        if (!decodeMoreRows(payload, &out.answer, reader, &err)) {
            qWarning("%s", qPrintable(err));
            return out;
        }
        ++out.count;
    }
    return out;
}

}  // namespace

class TestAnswerFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void longAnswerArrivesWholeInSeveralFrames();
    void failureAfterTheFirstFramesGivesNoRows();
    void frameOfAnotherAnswerIsRefused();
};

void TestAnswerFrames::longAnswerArrivesWholeInSeveralFrames() {
    TestServer srv;
    const QString sql = tableQuery();
    const Frames f = readFrames(srv.port(), sql);
    QVERIFY2(f.count >= 3, qPrintable(QStringLiteral("%1 frames").arg(f.count)));
    QVERIFY(f.answer.ok);
    QCOMPARE(f.answer.packet->rows.size(), kRows);

    // Through the client, as the windows get it: every row, every value exact.
    auto c = srv.connect();
    const Answer a = c->call(QStringLiteral("OpenQuery"), {0, sql, QString()});
    QVERIFY2(a.ok, qPrintable(a.error));
    QVERIFY(!a.more);
    QCOMPARE(a.out, QVariantList{QString()});
    const ResultSet& rs = *a.packet;
    QCOMPARE(rs.columns.size(), 4);
    QCOMPARE(rs.columns[2].type, FieldType::Currency);
    QCOMPARE(rs.rows.size(), kRows);
    for (int i = 0; i < kRows; ++i) {
        const PacketRow& r = rs.rows[i];
        QCOMPARE(r[0].toLongLong(), qint64(i));
        QCOMPARE(r[1].toString(), nameOf(i));
        if (amountIsNull(i)) QVERIFY(!r[2].isValid());
        else QCOMPARE(r[2], QVariant::fromValue<qint64>(amountOf(i)));
        QCOMPARE(r[3].toDateTime().date(), dateOf(i));
    }
    // The same connection goes on with a short answer in one frame.
    const Answer small = c->call(QStringLiteral("OpenQuery"), {0, QStringLiteral("select 1 as one"), QString()});
    QVERIFY(small.ok);
    QCOMPARE(small.packet->rows.size(), 1);
}

void TestAnswerFrames::failureAfterTheFirstFramesGivesNoRows() {
    // An answer limit the rows pass only after several frames have gone out.
    TestServer srv(false, 3000, [](server::ServerOptions& o) { o.maxAnswerBytes = 300 * 1024; });
    const QString sql = tableQuery();
    const Frames f = readFrames(srv.port(), sql);
    QVERIFY2(f.count >= 2, qPrintable(QStringLiteral("%1 frames").arg(f.count)));
    QVERIFY(!f.answer.ok);
    QVERIFY2(f.answer.error.contains(QLatin1String("too large")), qPrintable(f.answer.error));
    QVERIFY(!f.answer.packet);
    QCOMPARE(f.answer.out, QVariantList{f.answer.error});

    auto c = srv.connect();
    const Answer a = c->call(QStringLiteral("OpenQuery"), {0, sql, QString()});
    QVERIFY(!a.ok);
    QVERIFY(!a.packet);
    QVERIFY(c->isConnected());
    const Answer next = c->call(QStringLiteral("OpenQuery"), {0, QStringLiteral("select 2 as two"), QString()});
    QVERIFY(next.ok);
    QCOMPARE(next.packet->rows.value(0).value(0).toLongLong(), 2);
}

void TestAnswerFrames::frameOfAnotherAnswerIsRefused() {
    Answer a;
    a.id = 5;
    a.ok = true;
    a.more = true;
    a.packet = ResultSet{{{"v", FieldType::Integer, 0}}, {}};
    PacketReader reader;
    QString err;
    auto rowsFrame = [](quint64 id, const QByteArray& rows) {
        QByteArray b;
        QCborStreamWriter w(&b);
        w.startMap();
        writeMoreRowsFields(w, id);
        w.device()->write(rows);
        w.append(QLatin1String("more"));
        w.append(false);
        w.endMap();
        return b;
    };
    const QByteArray oneRow = QByteArray::fromHex("9f8101ff");  // [_ [1] ]
    QVERIFY(!decodeMoreRows(rowsFrame(6, oneRow), &a, reader, &err));
    QVERIFY(err.contains(QLatin1String("another answer")));
    QVERIFY(!decodeMoreRows(rowsFrame(5, QByteArray::fromHex("9f8201ff")), &a, reader, &err));  // [_ [1, ...
    QVERIFY(decodeMoreRows(rowsFrame(5, oneRow), &a, reader, &err));
    QCOMPARE(a.packet->rows.size(), 1);
    QVERIFY(!a.more);
}

QTEST_GUILESS_MAIN(TestAnswerFrames)
#include "tst_answerframes.moc"
