#pragma once
// Building the 23 parameters of an entry point from the login settings and calling the export.

#include "client/entry/Exports.h"
#include "host/HostSettings.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>

namespace arap::host {

inline constexpr int kParamCount = 23;

// The name of a parameter (1..23) for messages, e.g. "ServerHost".
QString paramName(int param);
// Whether a parameter (1..23) is a text; the others are 32-bit integers.
bool isTextParam(int param);

// How an empty text is passed: as a null pointer (the host runtime's usual empty text)
// or as an allocated string of length 0.
enum class EmptyText { Null, Allocated };

// The 23 parameters of one call; owns the host's reference on each of the 17 texts.
class HostCallArgs {
public:
    HostCallArgs(const HostSettings& settings, int function, std::int32_t hostWindow, EmptyText empty = EmptyText::Null);
    ~HostCallArgs();  // drops the host's reference on every text
    HostCallArgs(const HostCallArgs&) = delete;
    HostCallArgs& operator=(const HostCallArgs&) = delete;

    // The value of a text parameter (1..23): the host string, or nullptr.
    char* text(int param) const { return m_texts[param]; }
    // The value of an integer parameter (1..23).
    std::int32_t integer(int param) const { return m_ints[param]; }

    // Calls the export with the parameters in order.
    void invoke(ArapEntryPoint fn) const;

    // The text parameters whose reference count is not the host's single reference.
    QList<int> unbalancedTexts() const;

private:
    std::array<char*, kParamCount + 1> m_texts{};
    std::array<std::int32_t, kParamCount + 1> m_ints{};
};

// What came of one call.
struct CallResult {
    bool ok = true;
    QString error;            // the text of the exception that escaped the export
    QList<int> unbalanced;    // texts whose reference count was not back to 1 after the call
};

// Builds the parameters, calls the export, catches what escapes it, checks the reference counts
// (a warning in the log for each text not back to 1) and releases the texts.
CallResult callExport(ArapEntryPoint fn, const HostSettings& settings, int function, std::int32_t hostWindow,
                      EmptyText empty = EmptyText::Null);

}  // namespace arap::host
