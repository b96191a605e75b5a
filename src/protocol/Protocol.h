#pragma once
// The wire between libarap/arap-sql and arap-server: length-prefixed CBOR frames, one request, one answer.

#include "core/DataPacket.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

class QIODevice;
class QAbstractSocket;

namespace arap::protocol {

constexpr quint16 kDefaultPort = 211;
constexpr quint32 kMaxRequestFrame = 16u * 1024 * 1024;   // what a server accepts
constexpr quint32 kMaxAnswerFrame = 512u * 1024 * 1024;   // what a client accepts

// Operation names, compared without regard to letter case.
namespace op {
inline const char* const OpenQuery = "OpenQuery";
inline const char* const ExecQuery = "ExecQuery";
inline const char* const BeginTrans = "BeginTrans";
inline const char* const CommitTrans = "CommitTrans";
inline const char* const RollbackTrans = "RollbackTrans";
inline const char* const BackSysTime = "Back_SysTime";
inline const char* const GetPK = "GetPK";
inline const char* const GetProResult = "GetProResult";
inline const char* const MakeDataFile = "MakeDataFile";
inline const char* const GetFunc = "GetFunc";
inline const char* const DisplayFormat = "Display_Format";
inline const char* const GetBill = "GetBill";
inline const char* const GetBase = "GetBase";
}  // namespace op

struct Request {
    quint64 id = 0;
    QString op;
    QVariantList args;  // texts, integers, nulls
};

struct Answer {
    quint64 id = 0;
    bool ok = false;
    QString error;            // when !ok
    QVariant result;          // operation result (integer, text, date-time) or null
    QVariantList out;         // values of the operation's var arguments after the call
    std::optional<ResultSet> packet;  // data packet, for operations that answer with rows
    bool more = false;        // the packet's rows go on in further frames (readAnswer gathers them)
};

// "host", "host:port", "[v6]:port" -> host and port (default 211). False when malformed.
// allowAnyPort accepts port 0 (a listener taking any free port).
bool parseHostPort(const QString& text, QString* host, quint16* port, bool allowAnyPort = false);

QByteArray encodeRequest(const Request& r);
bool decodeRequest(const QByteArray& cbor, Request* out, QString* error);
QByteArray encodeAnswer(const Answer& a);
bool decodeAnswer(const QByteArray& cbor, Answer* out, QString* error);
// The same, with the packet read through a reader that then takes the frames that follow.
bool decodeAnswer(const QByteArray& cbor, Answer* out, QString* error, PacketReader* reader);

// The same decoders without their fast path for the plain forms (integers, ASCII texts, no
// packet): what either accepts, the other reads the same. For checking that they agree.
bool decodeRequestGeneral(const QByteArray& cbor, Request* out, QString* error);
bool decodeAnswerGeneral(const QByteArray& cbor, Answer* out, QString* error, PacketReader* reader);

// A long packet comes in several frames, each decoded as it arrives while the server produces
// the next. The first is the answer with "packet" holding the first rows and "more": true; each
// following frame is a map {"id": id, "rows": [rows...], "more": bool}. A failure after the first
// frame comes as {"id": id, "ok": false, "error": text, "out": [text]}: the whole answer is then
// that failure, none of its rows.
// Decodes a following frame into *a (rows appended, or the answer turned into the failure);
// false when malformed or not of this answer.
bool decodeMoreRows(const QByteArray& cbor, Answer* a, PacketReader& reader, QString* error);

// Frame = 4-byte big-endian payload length + payload.
QByteArray frame(const QByteArray& payload);

// Blocking frame reader over a socket. Answers the payload; nullopt on timeout/closed/oversize,
// with *error describing why.
enum class ReadStatus { Ok, Timeout, Closed, TooLarge, Error };
ReadStatus readFrame(QAbstractSocket& s, QByteArray* payload, quint32 maxSize, int timeoutMs, QString* error);
bool writeAll(QAbstractSocket& s, const QByteArray& data, int timeoutMs);
// Writes one frame (length prefix, then the payload) without copying the payload.
bool writeFrame(QAbstractSocket& s, const QByteArray& payload, int timeoutMs);

}  // namespace arap::protocol

namespace arap::protocol {
// Writes an answer's fields (all but the packet) into an open indefinite map; the caller may then
// append the key "packet" and stream a packet (PacketWriter) before closing the map.
void writeAnswerFields(class ::QCborStreamWriter& w, const Answer& a);
void writeCborValue(class ::QCborStreamWriter& w, const QVariant& v);
// Writes the opening of a following rows frame into an open indefinite map: its id and the key
// "rows"; the caller then writes the row array (PacketWriter::beginMoreRows), "more" and closes.
void writeMoreRowsFields(class ::QCborStreamWriter& w, quint64 id);
}  // namespace arap::protocol
