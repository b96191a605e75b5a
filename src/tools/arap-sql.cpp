// arap-sql: command-line client of arap-server for administrators, scripts and tests.

#include "protocol/Client.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

using arap::FieldType;
using arap::ResultSet;
using arap::protocol::Answer;

namespace {

// Converts one cell to JSON. A currency cell that arrives as a 64-bit integer holds four implied
// decimals, so raw 12345 becomes 1.2345. Every integer becomes a double because JSON numbers are
// doubles. Dates and date-times become fixed-format text, anything else falls back to its text,
// and an invalid or null value gives JSON null.
QJsonValue cellToJson(const QVariant& v, FieldType type) {
    if (!v.isValid() || v.isNull()) return QJsonValue::Null;
    if (type == FieldType::Currency && v.typeId() == QMetaType::LongLong) return double(v.toLongLong()) / 10000.0;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int: return double(v.toLongLong());
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return v.toString();
    }
}

// Renders one cell for the table printer. Currency is formatted from the integer itself rather
// than through a double, so no digits are lost: raw -12345 gives a = 12345, whole part 1 and a
// fraction padded to four digits, "-1.2345". Other values go through cellToJson, and numbers print
// with 17 significant digits, so 42 prints as "42" but 0.1 as "0.10000000000000001".
QString cellText(const QVariant& v, FieldType type) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    if (type == FieldType::Currency && v.typeId() == QMetaType::LongLong) {
        const qint64 raw = v.toLongLong();
        const qint64 a = raw < 0 ? -raw : raw;
        return QStringLiteral("%1%2.%3").arg(raw < 0 ? QStringLiteral("-") : QString()).arg(a / 10000).arg(a % 10000, 4, 10, QLatin1Char('0'));
    }
    const QJsonValue j = cellToJson(v, type);
    if (j.isDouble()) return QString::number(j.toDouble(), 'g', 17);
    if (j.isBool()) return j.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return j.toString();
}

// Counts terminal columns per UTF-16 unit: a character inside the listed ranges counts two and any
// other counts one. For example, "ab" followed by one character from 0xac00–0xd7a3 measures 4, and
// each half of a surrogate pair counts one.
int displayWidth(const QString& s) {
    int w = 0;
    for (QChar c : s) w += (c.unicode() >= 0x1100 && (c.unicode() <= 0x115f || (c.unicode() >= 0x2e80 && c.unicode() <= 0xa4cf) ||
                                                      (c.unicode() >= 0xac00 && c.unicode() <= 0xd7a3) ||
                                                      (c.unicode() >= 0xf900 && c.unicode() <= 0xfaff) ||
                                                      (c.unicode() >= 0xff00 && c.unicode() <= 0xff60) ||
                                                      (c.unicode() >= 0xffe0 && c.unicode() <= 0xffe6)))
                            ? 2
                            : 1;
    return w;
}

// A result with no columns (a statement that returns no rows) prints just "OK". Otherwise every
// cell is rendered and measured before anything is written, so that each column's width is the
// widest of its header and all of its cells and every line aligns.
void printTable(QTextStream& out, const ResultSet& rs) {
    const int n = rs.columns.size();
    if (n == 0) {
        out << "OK\n";
        return;
    }
    QVector<int> width(n);
    QVector<QStringList> cells;
    for (int i = 0; i < n; ++i) width[i] = displayWidth(rs.columns[i].name);
    for (const auto& r : rs.rows) {
        QStringList line;
        for (int i = 0; i < n; ++i) {
            QString t = cellText(r.value(i), rs.columns[i].type);
            // A newline inside a value would break the grid, so it becomes a space before the
            // width is measured.
            t.replace(QLatin1Char('\n'), QLatin1Char(' '));
            width[i] = qMax(width[i], displayWidth(t));
            line << t;
        }
        cells << line;
    }
    // Pads by display width rather than by string length, so a cell holding two-column characters
    // gets fewer spaces and still lines up.
    auto pad = [](const QString& s, int w) { return s + QString(qMax(0, w - displayWidth(s)), QLatin1Char(' ')); };
    QStringList head, rule;
    for (int i = 0; i < n; ++i) {
        head << pad(rs.columns[i].name, width[i]);
        rule << QString(width[i], QLatin1Char('-'));
    }
    out << head.join(QStringLiteral(" | ")) << '\n' << rule.join(QStringLiteral("-+-")) << '\n';
    for (const QStringList& line : cells) {
        QStringList padded;
        for (int i = 0; i < n; ++i) padded << pad(line[i], width[i]);
        out << padded.join(QStringLiteral(" | ")) << '\n';
    }
    out << "(" << rs.rows.size() << (rs.rows.size() == 1 ? " row)\n" : " rows)\n");
}

// Every answer carries "ok". A failure carries only "error". A success carries "result", "columns"
// and "rows" when a packet came back, and always an "out" array. The result and the out values are
// converted as Text, so a currency integer among them is not scaled by 10000.
QJsonObject answerToJson(const Answer& a) {
    QJsonObject o;
    o.insert(QStringLiteral("ok"), a.ok);
    if (!a.ok) {
        o.insert(QStringLiteral("error"), a.error);
        return o;
    }
    o.insert(QStringLiteral("result"), cellToJson(a.result, FieldType::Text));
    if (a.packet) {
        QJsonArray cols, rows;
        for (const auto& c : a.packet->columns) {
            QJsonObject jc{{QStringLiteral("name"), c.name}, {QStringLiteral("type"), arap::fieldTypeName(c.type)}};
            // A size is written only when the column reports a positive one.
            if (c.size > 0) jc.insert(QStringLiteral("size"), c.size);
            cols.append(jc);
        }
        for (const auto& r : a.packet->rows) {
            QJsonArray jr;
            for (int i = 0; i < a.packet->columns.size(); ++i) jr.append(cellToJson(r.value(i), a.packet->columns[i].type));
            rows.append(jr);
        }
        o.insert(QStringLiteral("columns"), cols);
        o.insert(QStringLiteral("rows"), rows);
    }
    QJsonArray out;
    for (const QVariant& v : a.out) out.append(cellToJson(v, FieldType::Text));
    o.insert(QStringLiteral("out"), out);
    return o;
}

// Turns one JSON argument into a call argument. A double with no fraction is sent as qint64, so 3
// goes as an integer while 2.5 stays a double. Null, arrays and objects become an invalid
// QVariant.
QVariant jsonArg(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isBool()) return v.toBool();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d))) return QVariant::fromValue<qint64>(qint64(d));
        return d;
    }
    return QVariant();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("arap-sql"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Command-line client of arap-server."));
    p.addHelpOption();
    QCommandLineOption serverOpt(QStringLiteral("server"), QStringLiteral("Server address (default 127.0.0.1:211)."),
                                 QStringLiteral("HOST[:PORT]"), QStringLiteral("127.0.0.1"));
    QCommandLineOption execOpt(QStringList{QStringLiteral("e"), QStringLiteral("execute")},
                               QStringLiteral("Run one statement and print its rows as a table."), QStringLiteral("SQL"));
    QCommandLineOption jsonlOpt(QStringLiteral("jsonl"),
                                QStringLiteral("Read {\"op\": NAME, \"args\": [...]} lines from standard input, run them in one session, "
                                               "print one JSON answer per line."));
    p.addOptions({serverOpt, execOpt, jsonlOpt});
    p.process(app);

    // Rows and answers are written as UTF-8 whatever the locale is.
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    // The connection is made before the mode is checked, so an unreachable server exits with 2
    // even when neither -e nor --jsonl was given.
    arap::protocol::Client client;
    try {
        client.connectTo(p.value(serverOpt));
    } catch (const arap::protocol::ConnectionError& e) {
        fprintf(stderr, "arap-sql: %s\n", e.what());
        return 2;
    }

    if (p.isSet(execOpt)) {
        try {
            // A server-side error exits with 1 and a lost connection exits with 2. A successful
            // answer without a packet prints "OK" through the empty ResultSet.
            const Answer a = client.call(QStringLiteral("OpenQuery"), {0, p.value(execOpt), QString()});
            if (!a.ok) {
                fprintf(stderr, "arap-sql: %s\n", qPrintable(a.error));
                return 1;
            }
            printTable(out, a.packet.value_or(ResultSet()));
        } catch (const arap::protocol::ConnectionError& e) {
            fprintf(stderr, "arap-sql: %s\n", e.what());
            return 2;
        }
        return 0;
    }
    if (!p.isSet(jsonlOpt)) {
        fprintf(stderr, "arap-sql: give -e SQL or --jsonl\n");
        return 2;
    }

    // Each non-blank input line is one call in the same session, and each is answered by exactly
    // one compact JSON line, in input order.
    int failures = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QByteArray raw = QByteArray::fromStdString(line).trimmed();
        if (raw.isEmpty()) continue;
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(raw, &perr);
        QJsonObject answer;
        // A line that does not parse, or does not hold an object with a text "op", still gets an
        // answer. It carries the parser's message when the JSON itself is bad, or the expected
        // shape otherwise. It counts as a failure and reading goes on.
        if (!doc.isObject() || !doc.object().value(QStringLiteral("op")).isString()) {
            answer = {{QStringLiteral("ok"), false},
                      {QStringLiteral("error"), doc.isNull() ? QStringLiteral("bad JSON: ") + perr.errorString()
                                                             : QStringLiteral("a line must be {\"op\": NAME, \"args\": [...]}")}};
        } else {
            QVariantList args;
            // A missing or non-array "args" reads as an empty array, so the call goes out with no
            // arguments.
            for (const QJsonValue& v : doc.object().value(QStringLiteral("args")).toArray()) args << jsonArg(v);
            try {
                answer = answerToJson(client.call(doc.object().value(QStringLiteral("op")).toString(), args));
            } catch (const arap::protocol::ConnectionError& e) {
                // A lost connection ends the session: its answer is written and flushed, then the
                // client exits with 2 and leaves any remaining lines unread.
                answer = {{QStringLiteral("ok"), false}, {QStringLiteral("error"), e.text()}};
                out << QJsonDocument(answer).toJson(QJsonDocument::Compact) << '\n';
                out.flush();
                return 2;
            }
        }
        if (!answer.value(QStringLiteral("ok")).toBool()) ++failures;
        out << QJsonDocument(answer).toJson(QJsonDocument::Compact) << '\n';
        // Flushing after each answer lets a script that waits for one answer before writing the
        // next line receive it at once.
        out.flush();
    }
    // Exits with 1 when any line failed and 0 when all succeeded; a connection error has already
    // returned 2.
    return failures ? 1 : 0;
}
