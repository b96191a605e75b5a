/*
 * Bridges host-runtime text blocks and Qt strings. It reads the two 32-bit fields kept just before
 * the text pointer, takes and drops references on them atomically, and converts the bytes between
 * GBK and QString. newHostString builds a block with the same layout, and freeHostString frees it
 * from its real start, eight bytes before the pointer.
 */
#include "core/HostString.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace arap::host {

namespace {
// Slot 1 is 4 bytes before p and slot 2 is 8 bytes before p, matching the header newHostString
// writes.
std::int32_t* header(const char* p, int slot) {  // slot 1: length, slot 2: reference count
    return reinterpret_cast<std::int32_t*>(const_cast<char*>(p) - 4 * slot);
}
// The reference count, changed atomically as the host runtime changes it (a locked add on x86).
std::atomic_ref<std::int32_t> refCount(const char* p) { return std::atomic_ref<std::int32_t>(*header(p, 2)); }
}  // namespace

std::int32_t hostRefCount(const char* p) { return p ? refCount(p).load() : 0; }
std::int32_t hostLength(const char* p) { return p ? *header(p, 1) : 0; }

HostStringRef::HostStringRef(const char* p) : m_p(p) {
    // A count of -1 marks a constant, which is neither incremented here nor decremented in the
    // destructor.
    if (m_p && refCount(m_p).load() != -1) refCount(m_p).fetch_add(1);
}

HostStringRef::~HostStringRef() {
    // The host still holds its own reference for the call, so ours never frees the text.
    if (m_p && refCount(m_p).load() != -1) refCount(m_p).fetch_sub(1);
}

void releaseHostString(char* p) {
    if (!p) return;
    const std::int32_t count = hostRefCount(p);
    // Only the holder of the last reference frees the block. A count of 0 or below, including -1,
    // leaves the block untouched.
    if (count == 1) {
        freeHostString(p);
    } else if (count > 1) {
        refCount(p).fetch_sub(1);
    }
}

QByteArray HostStringRef::bytes() const {
    if (!m_p) return {};
    const std::int32_t n = hostLength(m_p);
    // A null pointer or a length of 0 yields an empty array. The terminating zero is never copied.
    return n > 0 ? QByteArray(m_p, n) : QByteArray();
}

QString HostStringRef::text() const { return fromGbk(bytes()); }

QByteArray toGbk(const QString& text) {
    QStringEncoder enc("GBK");
    if (!enc.isValid()) return text.toLocal8Bit();
    return enc.encode(text);
}

QString fromGbk(const QByteArray& bytes) {
    QStringDecoder dec("GBK");
    if (!dec.isValid()) return QString::fromLocal8Bit(bytes);
    return dec.decode(bytes);
}

char* newHostString(const QString& text, std::int32_t refCount) {
    const QByteArray b = toGbk(text);
    // The block holds 8 header bytes, the text and one zero byte, so "ab" takes 11 bytes.
    char* block = static_cast<char*>(std::malloc(size_t(b.size()) + 9));
    if (!block) return nullptr;
    std::int32_t head[2] = {refCount, std::int32_t(b.size())};
    std::memcpy(block, head, 8);
    std::memcpy(block + 8, b.constData(), size_t(b.size()));
    block[8 + b.size()] = 0;
    return block + 8;
}

void freeHostString(char* p) {
    if (p) std::free(p - 8);
}

}  // namespace arap::host
