/*
 * Turns HostSettings into the 23 positional arguments of a library entry point and makes the call.
 * A fixed table marks which of parameters 1..23 are texts. HostCallArgs copies each text setting
 * into a host string it owns and stores the integer settings in a parallel array. It passes both
 * arrays to the export in parameter order and releases the strings when it is destroyed.
 * callExport wraps this: it catches any exception from the export, then checks the reference count
 * of each allocated text before the arguments are released.
 */
#include "host/HostCall.h"

#include "core/HostString.h"

#include <QLoggingCategory>
#include <exception>

namespace arap::host {

Q_LOGGING_CATEGORY(lcHostCall, "arap.host.call")

namespace {

struct ParamInfo {
    const char* name;
    bool text;
};

const std::array<ParamInfo, kParamCount + 1>& params() {
    // Index 0 is unused so that a parameter number indexes the table directly; the text flags here
    // match which slots invoke reads from m_texts and which from m_ints.
    static const std::array<ParamInfo, kParamCount + 1> table{{
        {"", false},
        {"HostWindow", false},
        {"ServerHost", true},
        {"CorpKey", true},
        {"AccountId", true},
        {"Reserved5", true},
        {"UserCode", true},
        {"UserName", true},
        {"MachineName", true},
        {"Reserved9", true},
        {"ProductKey", true},
        {"SyncTarget", true},
        {"HeadCorpKey", true},
        {"RightList", true},
        {"TreeColor", false},
        {"TreeFontColor", false},
        {"LocalDeptEmp", false},
        {"Reserved17", false},
        {"ProductCode", true},
        {"Reserved19", true},
        {"Reserved20", true},
        {"FunctionId", true},
        {"Reserved22", false},
        {"HtmlHelpFile", true},
    }};
    return table;
}

}  // namespace

QString paramName(int param) {
    return param >= 1 && param <= kParamCount ? QString::fromLatin1(params()[param].name) : QString();
}

bool isTextParam(int param) { return param >= 1 && param <= kParamCount && params()[param].text; }

HostCallArgs::HostCallArgs(const HostSettings& s, int function, std::int32_t hostWindow, EmptyText empty) {
    const QString functionId = function >= 0 && function < kFunctionCount ? s.functionIds[function] : QString();
    // Laid out by parameter number like the table; slots that are integers or have no setting stay
    // empty, e.g. index 2 is serverHost (ServerHost).
    const std::array<QString, kParamCount + 1> texts{
        QString(), QString(), s.serverHost, s.corpKey, s.accountId, QString(), s.userCode, s.userName,
        s.machineName, QString(), s.productKey, s.syncTarget, s.headCorpKey, s.rightList, QString(), QString(),
        QString(), QString(), s.productCode, QString(), QString(), functionId, QString(), s.htmlHelpFile,
    };
    for (int i = 1; i <= kParamCount; ++i) {
        if (!isTextParam(i)) continue;
        // With EmptyText::Null an empty setting is skipped and its slot stays nullptr from the
        // zero initialisation; with Allocated it becomes a length-0 host string.
        if (texts[i].isEmpty() && empty == EmptyText::Null) continue;
        // unbalancedTexts later expects a count of 1 on each of these strings.
        m_texts[i] = newHostString(texts[i], 1);
    }
    m_ints[1] = hostWindow;
    m_ints[14] = s.treeColor;
    m_ints[15] = s.treeFontColor;
    m_ints[16] = s.localDeptEmp ? 1 : 0;
}

HostCallArgs::~HostCallArgs() {
    for (char* p : m_texts) releaseHostString(p);
}

void HostCallArgs::invoke(ArapEntryPoint fn) const {
    const auto& t = m_texts;
    const auto& n = m_ints;
    fn(n[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], n[14], n[15], n[16], n[17],
       t[18], t[19], t[20], t[21], n[22], t[23]);
}

QList<int> HostCallArgs::unbalancedTexts() const {
    QList<int> out;
    for (int i = 1; i <= kParamCount; ++i)
        if (m_texts[i] && hostRefCount(m_texts[i]) != 1) out << i;
    return out;
}

CallResult callExport(ArapEntryPoint fn, const HostSettings& settings, int function, std::int32_t hostWindow,
                      EmptyText empty) {
    CallResult result;
    HostCallArgs args(settings, function, hostWindow, empty);
    try {
        args.invoke(fn);
    } catch (const std::exception& e) {
        result.ok = false;
        result.error = QString::fromUtf8(e.what());
    } catch (...) {
        result.ok = false;
        result.error = QStringLiteral("未知错误");
    }
    // Read before args is destroyed at return, because the destructor releases the very strings
    // whose counts are checked and logged here.
    result.unbalanced = args.unbalancedTexts();
    for (int p : result.unbalanced)
        qCWarning(lcHostCall, "reference count of parameter %d (%s) is %d after the call, expected 1", p,
                  qPrintable(paramName(p)), int(hostRefCount(args.text(p))));
    return result;
}

}  // namespace arap::host
