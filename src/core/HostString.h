#pragma once
// The host runtime's text parameters: reference-counted, length-prefixed 8-bit strings in GBK.
//
// Layout in memory (all little-endian 32-bit):   [refcount][length][bytes ...][0]
//                                                                    ^ the pointer the host passes
// A null pointer is the empty text. A reference count of -1 marks a constant that is never counted.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace arap::host {

// Holds a reference on one host text for the length of a call and releases it on destruction.
class HostStringRef {
public:
    explicit HostStringRef(const char* p);
    ~HostStringRef();
    HostStringRef(const HostStringRef&) = delete;
    HostStringRef& operator=(const HostStringRef&) = delete;

    QByteArray bytes() const;  // the text's bytes, without the terminating zero
    QString text() const;      // decoded from GBK

private:
    const char* m_p;
};

// Reads the fields of a host text (for tests and the host program).
std::int32_t hostRefCount(const char* p);
std::int32_t hostLength(const char* p);

// Creates and frees host texts the way the host runtime lays them out (host side and tests).
char* newHostString(const QString& text, std::int32_t refCount = 1);
void freeHostString(char* p);
// Drops one reference the way the host runtime does: the last holder frees the text. A count
// already below 1 (or -1, a constant) means the text is not ours to free: it is left alone.
void releaseHostString(char* p);
// The GBK bytes of a text (unmappable characters become '?').
QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes);

}  // namespace arap::host
