#include "server/Session.h"

#include "core/Money.h"
#include "protocol/FrameSocket.h"
#include "server/postgres/PgBackend.h"
#include "server/sqlite/SqliteBackend.h"

#include <QCborStreamWriter>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <memory>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace arap::server {

using protocol::Answer;
using protocol::Request;

namespace {

// Streams rows into the answer, in frames: when the frame being written has grown past a chunk
// size at the end of a row it is closed with "more": true and sent, and the rows go on in a new
// one, so the client decodes while the rows after them are produced. Chunks start small (the
// first rows reach the client soon) and double up to a cap. Refuses to grow the whole answer past
// the limit. Without a way to send (a request handled outside a connection), one frame.
class PacketSink : public RowSink, public CellWriter {
public:
    using SendFrame = std::function<void(const QByteArray&)>;  // throws DbError when it cannot

    PacketSink(const Answer& head, qint64 limit, SendFrame send) : m_id(head.id), m_limit(limit), m_send(std::move(send)) {
        open();
        protocol::writeAnswerFields(*m_w, head);
        m_w->append(QLatin1String("packet"));
    }

    CellWriter* cellWriter() override { return this; }
    void beginRow() override {
        m_pw->startRow();
        m_col = 0;
    }
    void nullCell() override {
        m_pw->cbor().appendNull();
        ++m_col;
    }
    void textCell(const char* utf8, qsizetype length) override {
        m_pw->cbor().appendTextString(utf8, length);
        ++m_col;
    }
    void intCell(qint64 v) override {
        if (type() == FieldType::Currency) {
            qint64 raw = 0;
            if (__builtin_mul_overflow(v, qint64(10000), &raw)) outOfRange(QString::number(v));
            PacketWriter::writeCurrencyRaw(m_pw->cbor(), raw);
        } else {
            m_pw->cbor().append(v);
        }
        ++m_col;
    }
    void realCell(double v) override {
        if (type() == FieldType::Currency) {
            bool ok = false;
            const Money m = Money::fromDouble(v, &ok);
            if (!ok) outOfRange(QString::number(v, 'g', 17));
            PacketWriter::writeCurrencyRaw(m_pw->cbor(), m.raw());
        } else {
            m_pw->cbor().append(v);
        }
        ++m_col;
    }
    void variantCell(const QVariant& v) override {
        PacketWriter::writeValue(m_pw->cbor(), type(), v);
        ++m_col;
    }
    void endRow() override {
        m_pw->endRow();
        rowDone();
    }

    void columns(const QVector<PacketColumn>& cols) override {
        if (m_begun) return;
        m_pw->begin(cols);
        m_columns = cols;
        m_begun = true;
    }
    void row(const PacketRow& values) override {
        m_pw->row(values);
        rowDone();
    }
    // Closes the last frame and answers it (the caller sends it).
    QByteArray finish() {
        if (!m_begun) m_pw->begin({});
        close(false);
        return std::move(m_buf);
    }

private:
    static constexpr qsizetype kFirstChunk = 32 * 1024;
    static constexpr qsizetype kMaxChunk = 512 * 1024;

    void open() {
        m_buf.clear();
        m_w = std::make_unique<QCborStreamWriter>(&m_buf);
        m_w->startMap();
        m_pw = std::make_unique<PacketWriter>(*m_w);
    }
    void close(bool more) {
        if (m_first) {
            m_pw->end();
            if (more) {
                m_w->append(QLatin1String("more"));
                m_w->append(true);
            }
        } else {
            m_pw->endMoreRows();
            m_w->append(QLatin1String("more"));
            m_w->append(more);
        }
        m_w->endMap();
        m_pw.reset();
        m_w.reset();
    }
    void rowDone() {
        if (m_sent + m_buf.size() > m_limit)
            throw DbError(QStringLiteral("the result is too large to send (more than %1 MiB); narrow the query")
                              .arg(double(m_limit) / (1024 * 1024), 0, 'g', 4));
        if (!m_send || m_buf.size() < m_chunk) return;
        close(true);
        m_sent += m_buf.size();
        m_send(m_buf);
        m_first = false;
        m_chunk = std::min(m_chunk * 2, kMaxChunk);
        open();
        protocol::writeMoreRowsFields(*m_w, m_id);
        m_pw->beginMoreRows(m_columns);
    }
    FieldType type() const { return m_col < m_pw->columns().size() ? m_pw->columns()[m_col].type : FieldType::Text; }
    [[noreturn]] void outOfRange(const QString& value) const {
        const QString column = m_col < m_pw->columns().size() ? m_pw->columns()[m_col].name : QString();
        throw DbError(QStringLiteral("the value %1 of column \"%2\" is beyond the range of an amount").arg(value, column));
    }

    quint64 m_id;
    qint64 m_limit;
    SendFrame m_send;
    QByteArray m_buf;
    std::unique_ptr<QCborStreamWriter> m_w;
    std::unique_ptr<PacketWriter> m_pw;
    QVector<PacketColumn> m_columns;
    qint64 m_sent = 0;
    qsizetype m_chunk = kFirstChunk;
    bool m_first = true;
    bool m_begun = false;
    int m_col = 0;
};

QString argText(const Request& q, int i) { return i < q.args.size() ? q.args[i].toString() : QString(); }

void requireArgs(const Request& q, int min, int max) {
    if (q.args.size() < min || q.args.size() > max) {
        const QString want = min == max ? QString::number(min) : QStringLiteral("%1 to %2").arg(min).arg(max);
        throw DbError(QStringLiteral("%1 takes %2 arguments, %3 given").arg(q.op, want).arg(q.args.size()));
    }
}

void requireText(const Request& q, int i) {
    const QVariant& v = q.args[i];
    if (v.typeId() != QMetaType::QString)
        throw DbError(QStringLiteral("argument %1 of %2 must be a text").arg(i + 1).arg(q.op));
}

QByteArray encode(const Answer& a) { return protocol::encodeAnswer(a); }

// A workstation that loses power or its network sends no FIN: keepalive probes find out within
// about two minutes of silence, and the read loop then sees the connection as closed.
void enableKeepAlive(int fd) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    const int idle = 60, interval = 10, count = 6;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// One request is in flight at a time, so while a statement runs the client sends nothing: a
// shut-down, reset or failed connection means the client has gone.
bool peerGone(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// The row condition of MakeDataFile: empty, or "where" and one expression. Answers the
// expression (empty for none); throws DbError for anything else. The expression must keep its
// parentheses balanced and hold no ';' or comment outside its literals, so that, put between
// parentheses, it cannot end the condition early; the translator then has to read it as an
// expression.
QString conditionExpression(const QString& condition) {
    const QString c = condition.trimmed();
    if (c.isEmpty()) return QString();
    static const QRegularExpression where(QStringLiteral("^where(?=[\\s(])"), QRegularExpression::CaseInsensitiveOption);
    if (!where.match(c).hasMatch())
        throw DbError(QStringLiteral("MakeDataFile: the condition must be a where clause, not \"%1\"").arg(c.left(80)));
    const QString expr = c.mid(5).trimmed();
    if (expr.isEmpty()) throw DbError(QStringLiteral("MakeDataFile: the where clause has no condition"));
    int depth = 0;
    for (qsizetype i = 0; i < expr.size(); ++i) {
        const QChar ch = expr[i];
        if (ch == u'\'' || ch == u'"' || ch == u'[') {
            const QChar close = ch == u'[' ? QChar(u']') : ch;
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= expr.size()) throw DbError(QStringLiteral("MakeDataFile: the condition has an unclosed quote"));
                if (expr[j] != close) continue;
                if (j + 1 < expr.size() && expr[j + 1] == close) {  // doubled: part of the text
                    ++j;
                    continue;
                }
                break;
            }
            i = j;
            continue;
        }
        if (ch == u';') throw DbError(QStringLiteral("MakeDataFile: the condition may not hold ';' (a second statement)"));
        if ((ch == u'-' && i + 1 < expr.size() && expr[i + 1] == u'-') || (ch == u'/' && i + 1 < expr.size() && expr[i + 1] == u'*'))
            throw DbError(QStringLiteral("MakeDataFile: the condition may not hold a comment"));
        if (ch == u'(') ++depth;
        if (ch == u')' && --depth < 0) throw DbError(QStringLiteral("MakeDataFile: the condition closes a parenthesis it did not open"));
    }
    if (depth != 0) throw DbError(QStringLiteral("MakeDataFile: the condition leaves a parenthesis open"));
    return expr;
}

bool isSafeName(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_\\-]{1,64}$"));
    return re.match(s).hasMatch();
}

}  // namespace

void Session::run(qintptr fd) {
    // The session reads and writes the descriptor itself: one request in flight, no event loop
    // in this thread, so Qt's socket buffering would only add system calls to every round trip.
    protocol::FrameSocket sock{int(fd)};
    const int sfd = sock.descriptor();
    protocol::FrameSocket::setNoDelay(sfd);  // answers go out at once
    enableKeepAlive(sfd);
    sockaddr_storage ss{};
    socklen_t sl = sizeof ss;
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    if (::getpeername(sfd, reinterpret_cast<sockaddr*>(&ss), &sl) == 0) {
        peerAddress = QHostAddress(reinterpret_cast<const sockaddr*>(&ss));
        peerPort = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&ss)->sin6_port
                                                  : reinterpret_cast<const sockaddr_in*>(&ss)->sin_port);
    }
    const QString peer = peerAddress.toString() + QLatin1Char(':') + QString::number(peerPort);
    if (!m_opts.peerAllowed(peerAddress)) {
        // The server runs whatever SQL a client sends: only the business's own workstations may.
        qWarning("session %llu: refused a connection from %s (not in an allowed network; see --allow)", m_id, qPrintable(peer));
        return;  // closed without a word
    }
    QString err;
    std::unique_ptr<DbConnection> db;
    try {
        SqliteOptions so;
        so.busyTimeoutMs = m_opts.busyTimeoutMs;
        so.statementTimeoutMs = m_opts.statementTimeoutMs;
        // A statement still running when its client has gone or the server stops is wasted work
        // that may hold the write lock: stop it.
        so.stopReason = [this, sfd]() -> QString {
            if (m_stopping.load()) return QStringLiteral("the server is stopping");
            if (peerGone(sfd)) return QStringLiteral("the client has disconnected");
            return QString();
        };
        if (!m_opts.pgConnInfo.isEmpty()) {
            PgOptions po;
            po.statementTimeoutMs = m_opts.statementTimeoutMs;
            po.lockTimeoutMs = m_opts.busyTimeoutMs;
            db = PgDatabase::connect(m_opts.pgConnInfo, po);
        } else {
            db = SqliteDatabase::connect(m_opts.dbPath, so);
        }
    } catch (const DbError& e) {
        qWarning("session %llu (%s): %s", m_id, qPrintable(peer), e.what());
        sock.writeFrame(answerError(0, e.text(), false), 5000, &err);
        return;
    }
    m_db = db.get();
    qInfo("session %llu: connected from %s", m_id, qPrintable(peer));
    // The leading frames of a long answer go out while its rows are still produced.
    m_sendFrame = [&sock](const QByteArray& frame) {
        QString why;
        if (!sock.writeFrame(frame, 60000, &why)) throw DbError(QStringLiteral("cannot send the answer: ") + why);
    };

    QElapsedTimer idle;  // since the last answer went out
    idle.start();
    QByteArray payload;
    while (!m_stopping.load()) {
        // The next request, waited for in turns of 200 ms so that stopping and an idle
        // transaction are noticed; once its first byte is in, the rest has the frame timeout.
        const auto st = sock.readFrame(&payload, protocol::kMaxRequestFrame, 200, m_opts.frameTimeoutMs, &err);
        if (st == protocol::ReadStatus::Timeout) {
            if (m_opts.idleTransactionMs > 0 && m_db->inTransaction() && idle.elapsed() > m_opts.idleTransactionMs) {
                // Other sessions wait for this transaction's write lock; a client never pauses
                // inside a transaction, so its workstation is gone or hung.
                qWarning("session %llu (%s): transaction idle for more than %.1f s; rolling it back and closing the connection",
                         m_id, qPrintable(peer), m_opts.idleTransactionMs / 1000.0);
                break;
            }
            continue;
        }
        if (st != protocol::ReadStatus::Ok) {
            if (st == protocol::ReadStatus::TooLarge) {
                qWarning("session %llu: %s; closing the connection", m_id, qPrintable(err));
                QString ignored;
                sock.writeFrame(answerError(0, err, false), 5000, &ignored);
            } else if (st != protocol::ReadStatus::Closed || err != QLatin1String("connection closed")) {
                qWarning("session %llu: %s; closing the connection", m_id, qPrintable(err));
            }
            break;
        }
        Request req;
        QByteArray answer;
        if (!protocol::decodeRequest(payload, &req, &err)) {
            qWarning("session %llu: malformed request: %s", m_id, qPrintable(err));
            answer = answerError(0, QStringLiteral("malformed request: ") + err, false);
        } else {
            answer = handle(req);
        }
        if (!sock.writeFrame(answer, 60000, &err)) {
            qWarning("session %llu: cannot send the answer; closing the connection", m_id);
            break;
        }
        idle.restart();
    }
    if (m_db->inTransaction()) {
        qInfo("session %llu: rolling back the open transaction", m_id);
        try {
            m_db->rollback();
        } catch (const DbError& e) {
            qWarning("session %llu: rollback failed: %s", m_id, e.what());
        }
    }
    m_db = nullptr;
    m_sendFrame = nullptr;
    ::shutdown(sfd, SHUT_WR);  // what was sent is delivered before the close
    qInfo("session %llu: closed", m_id);
}

QByteArray Session::answerError(quint64 id, const QString& text, bool withOut) {
    Answer a;
    a.id = id;
    a.ok = false;
    a.error = text;
    if (withOut) a.out = {text};
    return encode(a);
}

QByteArray Session::answerPacket(const Request& req, const std::function<void(RowSink*)>& produce) {
    Answer head;
    head.id = req.id;
    head.ok = true;
    head.out = {QString()};
    PacketSink sink(head, std::min<qint64>(m_opts.maxAnswerBytes, qint64(protocol::kMaxAnswerFrame) - 1024), m_sendFrame);
    produce(&sink);
    return sink.finish();
}

QByteArray Session::handle(const Request& req) {
    const QString op = req.op.toLower();
    try {
        if (!m_db) throw DbError(QStringLiteral("no database connection"));
        BatchExecutor ex(*m_db, m_tr);
        Answer a;
        a.id = req.id;
        a.ok = true;
        if (op == QLatin1String("openquery")) {
            requireArgs(req, 2, 3);
            requireText(req, 1);
            const QString sql = argText(req, 1);
            return answerPacket(req, [&](RowSink* s) { ex.run(sql, s); });
        } else if (op == QLatin1String("execquery")) {
            requireArgs(req, 2, 3);
            requireText(req, 1);
            ex.run(argText(req, 1), nullptr);
            a.result = 1;
            a.out = {QString()};
        } else if (op == QLatin1String("begintrans")) {
            requireArgs(req, 0, 1);
            m_db->begin();
        } else if (op == QLatin1String("committrans")) {
            requireArgs(req, 0, 1);
            m_db->commit();
        } else if (op == QLatin1String("rollbacktrans")) {
            requireArgs(req, 0, 1);
            m_db->rollback();
        } else if (op == QLatin1String("back_systime")) {
            requireArgs(req, 0, 0);
            QDateTime now = QDateTime::currentDateTime();
            a.result = now.addMSecs(-now.time().msec());
        } else if (op == QLatin1String("getpk")) {
            requireArgs(req, 0, 1);
            a.result = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            a.out = {QString()};
        } else if (op == QLatin1String("getproresult")) {
            requireArgs(req, 4, 5);
            requireText(req, 2);
            const QString proc = argText(req, 2);
            const QString params = argText(req, 3);
            return answerPacket(req, [&](RowSink* s) { ex.callProcedure(proc, {params}, s); });
        } else if (op == QLatin1String("makedatafile")) {
            requireArgs(req, 7, 7);
            return makeDataFile(req);
        } else if (op == QLatin1String("getfunc") || op == QLatin1String("getbill")) {
            requireArgs(req, 0, 0);
            a.result = 1;  // a handle: the functions are called by name on this session
        } else if (op == QLatin1String("display_format")) {
            requireArgs(req, 1, 1);
            bool ok = false;
            const double asReal = req.args[0].toDouble(&ok);
            const qint64 d = ok && asReal >= 0 && asReal <= 10 ? req.args[0].toLongLong(&ok) : -1;
            if (!ok || d < 0 || d > 10) throw DbError(QStringLiteral("Display_Format takes a number of decimals from 0 to 10"));
            a.result = d == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(int(d), QLatin1Char('0'));
            a.out = {d};
        } else if (op == QLatin1String("getbase")) {
            requireArgs(req, 3, 4);
            const QVariantList args{req.args[0], req.args[1], req.args[2]};
            return answerPacket(req, [&](RowSink* s) { ex.callProcedure(QStringLiteral("getbase"), args, s); });
        } else {
            throw DbError(QStringLiteral("unknown operation \"%1\"").arg(req.op));
        }
        return encode(a);
    } catch (const tsql::TranslateError& e) {
        qWarning("session %llu: %s: %s", m_id, qPrintable(req.op), e.what());
        return answerError(req.id, e.text(), true);
    } catch (const DbError& e) {
        qInfo("session %llu: %s failed: %s", m_id, qPrintable(req.op), e.what());
        return answerError(req.id, e.text(), true);
    } catch (const std::exception& e) {
        qWarning("session %llu: %s failed: %s", m_id, qPrintable(req.op), e.what());
        return answerError(req.id, QString::fromLocal8Bit(e.what()), true);
    }
}

// Writes the rows of a table that match the caller's condition as a data-exchange file:
// <dataFileDir>/<target>/<company>_<table>_<yyyyMMddHHmmsszzz>_<n>.json
QByteArray Session::makeDataFile(const Request& req) {
    const QString table = argText(req, 0).trimmed(), cond = argText(req, 1), target = argText(req, 2).trimmed(),
                  corp = argText(req, 3).trimmed(), machine = argText(req, 4), flag = argText(req, 5),
                  mode = argText(req, 6);
    static const QRegularExpression tableRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    if (!tableRe.match(table).hasMatch()) throw DbError(QStringLiteral("MakeDataFile: bad table name \"%1\"").arg(table));
    if (!isSafeName(target)) throw DbError(QStringLiteral("MakeDataFile: bad target name \"%1\"").arg(target));
    if (!isSafeName(corp)) throw DbError(QStringLiteral("MakeDataFile: bad company key \"%1\"").arg(corp));
    if (m_opts.dataFileDir.isEmpty()) throw DbError(QStringLiteral("MakeDataFile: no data-file folder is set"));

    const QString expr = conditionExpression(cond);
    const QString sql = QStringLiteral("select * from ") + table + (expr.isEmpty() ? QString() : QStringLiteral(" where (") + expr + QLatin1Char(')'));
    try {
        const tsql::Batch b = m_tr.translate(sql);
        if (b.steps.size() != 1 || b.steps[0].kind != tsql::Step::Kind::Sql || !b.steps[0].returnsRows)
            throw tsql::TranslateError(QStringLiteral("more than one statement"));
    } catch (const tsql::TranslateError& e) {
        throw DbError(QStringLiteral("MakeDataFile: the condition is not a row condition: %1").arg(e.text()));
    }
    BatchExecutor ex(*m_db, m_tr);
    ResultSetSink rows;
    ex.run(sql, &rows);

    QJsonArray cols, data;
    for (const PacketColumn& c : rows.rs.columns)
        cols.append(QJsonObject{{QStringLiteral("name"), c.name}, {QStringLiteral("type"), fieldTypeName(c.type)}});
    for (const PacketRow& r : rows.rs.rows) {
        QJsonArray jr;
        for (const QVariant& v : r) jr.append(QJsonValue::fromVariant(v));
        data.append(jr);
    }
    const QJsonObject doc{{QStringLiteral("table"), table},   {QStringLiteral("condition"), cond},
                          {QStringLiteral("target"), target}, {QStringLiteral("company"), corp},
                          {QStringLiteral("machine"), machine}, {QStringLiteral("flag"), flag},
                          {QStringLiteral("mode"), mode},     {QStringLiteral("columns"), cols},
                          {QStringLiteral("rows"), data}};
    QDir dir(m_opts.dataFileDir);
    if (!dir.mkpath(target)) throw DbError(QStringLiteral("MakeDataFile: cannot create folder %1").arg(dir.filePath(target)));
    static std::atomic<quint64> seq{0};
    const QString name = QStringLiteral("%1_%2_%3_%4.json")
                             .arg(corp, table, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")))
                             .arg(++seq);
    QSaveFile f(dir.filePath(target + QLatin1Char('/') + name));
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(doc).toJson(QJsonDocument::Compact)) < 0 || !f.commit())
        throw DbError(QStringLiteral("MakeDataFile: cannot write %1").arg(f.fileName()));
    qInfo("session %llu: data file %s (%lld rows of %s, flag %s, mode %s)", m_id, qPrintable(f.fileName()),
          qint64(rows.rs.rows.size()), qPrintable(table), qPrintable(flag), qPrintable(mode));
    pruneDataFiles(dir.filePath(target), m_opts.dataFileDays);
    Answer a;
    a.id = req.id;
    a.ok = true;
    a.out = req.args;
    return encode(a);
}

int pruneDataFiles(const QString& dir, int days) {
    if (days <= 0) return 0;
    const QDateTime cutoff = QDateTime::currentDateTime().addDays(-days);
    int removed = 0;
    QDirIterator it(dir, {QStringLiteral("*.json")}, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.lastModified() < cutoff && QFile::remove(fi.filePath())) ++removed;
    }
    if (removed) qInfo("removed %d data-exchange files older than %d days from %s", removed, days, qPrintable(dir));
    return removed;
}

}  // namespace arap::server
