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
};

// "host", "host:port", "[v6]:port" -> host and port (default 211). False when malformed.
// allowAnyPort accepts port 0 (a listener taking any free port).
bool parseHostPort(const QString& text, QString* host, quint16* port, bool allowAnyPort = false);

QByteArray encodeRequest(const Request& r);
bool decodeRequest(const QByteArray& cbor, Request* out, QString* error);
QByteArray encodeAnswer(const Answer& a);
bool decodeAnswer(const QByteArray& cbor, Answer* out, QString* error);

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
}  // namespace arap::protocol
