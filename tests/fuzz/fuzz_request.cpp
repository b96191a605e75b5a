// Fuzzes what arrives on a session's socket: frames (4-byte length + payload) carrying CBOR
// requests, and the answer decoder a client runs on what a server sends back.

#include "protocol/Protocol.h"

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace arap;
using namespace arap::protocol;

// The same values, a NaN being the same as a NaN.
static bool sameValues(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].typeId() != b[i].typeId()) return false;
        const bool nans = a[i].typeId() == QMetaType::Double && std::isnan(a[i].toDouble()) && std::isnan(b[i].toDouble());
        if (!nans && a[i] != b[i]) return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The input as a stream of frames, each decoded the way a session does.
    qsizetype at = 0;
    while (bytes.size() - at >= 4) {
        const quint32 len = qFromBigEndian<quint32>(bytes.constData() + at);
        at += 4;
        if (len > kMaxRequestFrame || len > quint32(bytes.size() - at)) break;
        const QByteArray payload = bytes.mid(at, qsizetype(len));
        at += qsizetype(len);
        Request req;
        QString err;
        if (decodeRequest(payload, &req, &err)) {
            // What decodes must encode and decode again to the same request.
            Request again;
            if (!decodeRequest(encodeRequest(req), &again, &err) || again.id != req.id || again.op != req.op ||
                again.args.size() != req.args.size())
                std::abort();
        }
    }
    // The whole input as one payload, both ways; the fast path for plain forms must read exactly
    // what the general reader reads.
    Request req, general;
    Answer ans, generalAnswer;
    QString err;
    const bool reqOk = decodeRequest(bytes, &req, &err);
    if (reqOk != decodeRequestGeneral(bytes, &general, &err)) std::abort();
    if (reqOk && (req.id != general.id || req.op != general.op || !sameValues(req.args, general.args))) std::abort();
    PacketReader plainReader, generalReader;
    const bool ansOk = decodeAnswer(bytes, &ans, &err, &plainReader);
    if (ansOk != decodeAnswerGeneral(bytes, &generalAnswer, &err, &generalReader)) std::abort();
    if (ansOk && (ans.id != generalAnswer.id || ans.ok != generalAnswer.ok || ans.error != generalAnswer.error ||
                  !sameValues({ans.result}, {generalAnswer.result}) || !sameValues(ans.out, generalAnswer.out) || ans.more != generalAnswer.more ||
                  bool(ans.packet) != bool(generalAnswer.packet)))
        std::abort();
    // The whole input as a following rows frame of a long answer with a column of each kind.
    Answer longAnswer;
    longAnswer.id = 1;
    longAnswer.ok = true;
    longAnswer.more = true;
    ResultSet head;
    for (int t = 0; t <= int(FieldType::Boolean); ++t) head.columns.append({QStringLiteral("c%1").arg(t), FieldType(t), 0});
    longAnswer.packet = head;
    PacketReader reader;
    decodeMoreRows(bytes, &longAnswer, reader, &err);
    return 0;
}
