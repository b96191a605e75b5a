/*
 * Holds the table of the six library functions and moves HostSettings to and from an ini file.
 * load starts from defaults() and overwrites each field whose key is present in the "login" group,
 * plus each function id found under its export name in the "functions" group. save writes the same
 * keys back and syncs. Colours are kept as Windows RGB integers (0x00BBGGRR), and the helpers at
 * the end convert them to QColor and "#RRGGBB" text for the login dialog.
 */
#include "host/HostSettings.h"

#include <QColor>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>

namespace arap::host {

const std::array<HostFunction, kFunctionCount>& hostFunctions() {
    static const std::array<HostFunction, kFunctionCount> table{{
        {"openysd", "应收单", "70300505"},
        {"openskd", "收款单", "70300515"},
        {"openyfd", "应付单", "70300510"},
        {"openfkd", "付款单", "70300520"},
        {"opencon", "寄存单", "70300525"},
        {"openlqd", "领取单", "70300530"},
    }};
    return table;
}

int functionIndex(const QString& exportName) {
    // Linear search over six entries; a name not in the table, including an empty one, gives -1.
    for (int i = 0; i < kFunctionCount; ++i)
        if (exportName == QLatin1String(hostFunctions()[i].exportName)) return i;
    return -1;
}

HostSettings HostSettings::defaults() {
    HostSettings s;
    s.machineName = QSysInfo::machineHostName();
    // Function ids start as the table's defaults; load then replaces any that it finds in the ini.
    for (int i = 0; i < kFunctionCount; ++i) s.functionIds[i] = QString::fromLatin1(hostFunctions()[i].defaultFunctionId);
    return s;
}

namespace {

// A colour as it is kept in the ini file: the Windows RGB value as a decimal number
// ("0x..." hexadecimal is read too, for hand-edited files).
std::int32_t readColor(QSettings& ini, const char* key, std::int32_t fallback) {
    const QVariant v = ini.value(QLatin1String(key));
    if (!v.isValid()) return fallback;
    bool ok = false;
    // Base 0 reads a "0x" prefix as hexadecimal and plain digits as decimal; the mask drops the
    // top byte, so "0xFF00FF00" gives 0x0000FF00, while text that does not parse keeps the
    // fallback.
    const uint n = v.toString().trimmed().toUInt(&ok, 0);
    return ok ? std::int32_t(n & 0x00FFFFFF) : fallback;
}

QString readText(QSettings& ini, const char* key, const QString& fallback) {
    return ini.value(QLatin1String(key), fallback).toString();
}

}  // namespace

HostSettings HostSettings::load(QSettings& ini) {
    HostSettings s = defaults();
    ini.beginGroup(QStringLiteral("login"));
    s.serverHost = readText(ini, "ServerHost", s.serverHost);
    s.corpKey = readText(ini, "CorpKey", s.corpKey);
    s.accountId = readText(ini, "AccountId", s.accountId);
    s.userCode = readText(ini, "UserCode", s.userCode);
    s.userName = readText(ini, "UserName", s.userName);
    s.machineName = readText(ini, "MachineName", s.machineName);
    s.rightList = readText(ini, "RightList", s.rightList);
    s.productCode = readText(ini, "ProductCode", s.productCode);
    s.productKey = readText(ini, "ProductKey", s.productKey);
    s.headCorpKey = readText(ini, "HeadCorpKey", s.headCorpKey);
    s.syncTarget = readText(ini, "SyncTarget", s.syncTarget);
    s.treeColor = readColor(ini, "TreeColor", s.treeColor);
    s.treeFontColor = readColor(ini, "TreeFontColor", s.treeFontColor);
    // Read as a QVariant bool rather than through readText, with the current default as the
    // fallback.
    s.localDeptEmp = ini.value(QStringLiteral("LocalDeptEmp"), s.localDeptEmp).toBool();
    s.htmlHelpFile = readText(ini, "HtmlHelpFile", s.htmlHelpFile);
    ini.endGroup();
    ini.beginGroup(QStringLiteral("functions"));
    for (int i = 0; i < kFunctionCount; ++i) s.functionIds[i] = readText(ini, hostFunctions()[i].exportName, s.functionIds[i]);
    ini.endGroup();
    return s;
}

void HostSettings::save(QSettings& ini) const {
    ini.beginGroup(QStringLiteral("login"));
    ini.setValue(QStringLiteral("ServerHost"), serverHost);
    ini.setValue(QStringLiteral("CorpKey"), corpKey);
    ini.setValue(QStringLiteral("AccountId"), accountId);
    ini.setValue(QStringLiteral("UserCode"), userCode);
    ini.setValue(QStringLiteral("UserName"), userName);
    ini.setValue(QStringLiteral("MachineName"), machineName);
    ini.setValue(QStringLiteral("RightList"), rightList);
    ini.setValue(QStringLiteral("ProductCode"), productCode);
    ini.setValue(QStringLiteral("ProductKey"), productKey);
    ini.setValue(QStringLiteral("HeadCorpKey"), headCorpKey);
    ini.setValue(QStringLiteral("SyncTarget"), syncTarget);
    // Written as a decimal string, so white 0x00FFFFFF is stored as "16777215", which readColor
    // reads back.
    ini.setValue(QStringLiteral("TreeColor"), QString::number(quint32(treeColor) & 0x00FFFFFF));
    ini.setValue(QStringLiteral("TreeFontColor"), QString::number(quint32(treeFontColor) & 0x00FFFFFF));
    ini.setValue(QStringLiteral("LocalDeptEmp"), localDeptEmp);
    ini.setValue(QStringLiteral("HtmlHelpFile"), htmlHelpFile);
    ini.endGroup();
    ini.beginGroup(QStringLiteral("functions"));
    for (int i = 0; i < kFunctionCount; ++i) ini.setValue(QLatin1String(hostFunctions()[i].exportName), functionIds[i]);
    ini.endGroup();
    // Writes the changes to the file before the caller drops the QSettings.
    ini.sync();
}

std::unique_ptr<QSettings> openSettingsFile(const QString& path) {
    // An explicit path is used as is; otherwise the ini lives in the user scope under organisation
    // "arap" and application "arap-host".
    if (!path.isEmpty()) return std::make_unique<QSettings>(path, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("arap"),
                                       QStringLiteral("arap-host"));
}

QColor colorFromWindowsRgb(std::int32_t rgb) {
    const quint32 v = quint32(rgb);
    // Red is the low byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

std::int32_t windowsRgbFromColor(const QColor& color) {
    return std::int32_t(quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16));
}

QString windowsRgbToHex(std::int32_t rgb) { return colorFromWindowsRgb(rgb).name(QColor::HexRgb).toUpper(); }

bool windowsRgbFromHex(const QString& text, std::int32_t* rgb) {
    static const QRegularExpression re(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    // The pattern already guarantees six hex digits, so this conversion cannot fail here.
    const uint v = m.captured(1).toUInt(nullptr, 16);  // RRGGBB
    // Swaps red and blue: "#FF8000" is 0xFF8000 and becomes 0x000080FF; with rgb null the call
    // only validates, which is how canAccept uses it.
    if (rgb) *rgb = std::int32_t(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
    return true;
}

}  // namespace arap::host
