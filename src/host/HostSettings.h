#pragma once
// The login settings of arap-host: what it passes to the library's entry points, saved in an ini file.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

class QColor;

namespace arap::host {

// One of the six functions the host offers, in menu order.
struct HostFunction {
    const char* exportName;         // the library's export, e.g. "openysd"
    const char* caption;            // the menu text, e.g. "应收单"
    const char* defaultFunctionId;  // the product function id passed as FunctionId
};

inline constexpr int kFunctionCount = 6;
const std::array<HostFunction, kFunctionCount>& hostFunctions();
// The index of an export in hostFunctions(), or -1.
int functionIndex(const QString& exportName);

// The login context the host hands to the library, with the demo company as defaults.
struct HostSettings {
    QString serverHost = QStringLiteral("127.0.0.1:211");
    QString corpKey = QStringLiteral("0001");
    QString accountId = QStringLiteral("01");
    QString userCode = QStringLiteral("demo");
    QString userName = QStringLiteral("演示用户");
    QString machineName;  // defaults to this computer's host name
    QString rightList = QStringLiteral("WQMH");
    QString productCode = QStringLiteral("ARAP");
    QString productKey = QStringLiteral("ARAP");
    QString headCorpKey;
    QString syncTarget;
    std::int32_t treeColor = 0x00FFFFFF;  // Windows RGB: 0x00BBGGRR
    std::int32_t treeFontColor = 0x00000000;
    bool localDeptEmp = false;
    std::array<QString, kFunctionCount> functionIds;  // by hostFunctions() order
    QString htmlHelpFile = QStringLiteral("help/arap.chm");

    // The defaults, with this computer's name as the workstation and the standard function ids.
    static HostSettings defaults();
    // Reads the settings; a key that is missing keeps its default.
    static HostSettings load(QSettings& ini);
    void save(QSettings& ini) const;

    bool operator==(const HostSettings&) const = default;
};

// The settings file: the given ini file, or the user's own arap/arap-host.ini when empty.
std::unique_ptr<QSettings> openSettingsFile(const QString& path);

// Windows RGB colour values (0x00BBGGRR) to and from Qt colours and "#RRGGBB" texts.
QColor colorFromWindowsRgb(std::int32_t rgb);
std::int32_t windowsRgbFromColor(const QColor& color);
QString windowsRgbToHex(std::int32_t rgb);
// Parses "#RRGGBB" (the '#' may be left out); false when it is not such a text.
bool windowsRgbFromHex(const QString& text, std::int32_t* rgb);

}  // namespace arap::host
