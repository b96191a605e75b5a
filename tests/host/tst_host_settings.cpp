// The login settings of arap-host: defaults, the ini file round trip, colours, and the login form.

#include "host/HostSettings.h"
#include "host/LoginDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace arap::host;

namespace {
// Settings that differ from the defaults in every field, with Chinese texts and deliberate blanks.
HostSettings sample() {
    // Starts from the defaults so that any field the sample does not set keeps its default value,
    // and the equality checks elsewhere compare every field through operator==.
    HostSettings s = HostSettings::defaults();
    s.serverHost = QStringLiteral("192.168.1.20:2110");
    s.corpKey = QStringLiteral("0002");
    s.accountId = QStringLiteral("02");
    s.userCode = QStringLiteral("lihong");
    s.userName = QStringLiteral("李红");
    s.machineName = QStringLiteral("前台-1");
    s.rightList = QStringLiteral("&703005&703010&");
    s.productCode = QStringLiteral("QRDL_MKVPRS");
    s.productKey = QStringLiteral("HOTEL");
    s.headCorpKey = QStringLiteral("0001");
    s.syncTarget = QStringLiteral("总部");
    // In Windows RGB order red sits in the low byte, so 0x00C0FFEE is red EE, green FF and blue
    // C0; the form shows it as #EEFFC0.
    s.treeColor = 0x00C0FFEE;
    // Only the red byte is set, so the ini file holds the decimal 255.
    s.treeFontColor = 0x000000FF;
    s.localDeptEmp = true;
    // Each id is F followed by its index, so openyfd (index 2) holds F2 and opencon (index 4)
    // holds F4, as checked later.
    for (int i = 0; i < kFunctionCount; ++i) s.functionIds[i] = QStringLiteral("F%1").arg(i);
    s.htmlHelpFile = QStringLiteral("帮助/应收应付.chm");
    return s;
}
}  // namespace

// Login settings: ini file and form.
class HostSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsAreTheDemoCompany() {
        const HostSettings s = HostSettings::defaults();
        QCOMPARE(s.serverHost, QStringLiteral("127.0.0.1:211"));
        QCOMPARE(s.corpKey, QStringLiteral("0001"));
        QCOMPARE(s.accountId, QStringLiteral("01"));
        QCOMPARE(s.userCode, QStringLiteral("demo"));
        QCOMPARE(s.userName, QStringLiteral("演示用户"));
        // The default machine name comes from the host's name, so the expected value is read at
        // run time rather than written into the test.
        QCOMPARE(s.machineName, QSysInfo::machineHostName());
        QCOMPARE(s.rightList, QStringLiteral("WQMH"));
        QVERIFY(s.syncTarget.isEmpty());
        QVERIFY(!s.localDeptEmp);
        QCOMPARE(s.htmlHelpFile, QStringLiteral("help/arap.chm"));
        // The function ids the demo database knows, one per menu entry.
        const QStringList ids{"70300505", "70300515", "70300510", "70300520", "70300525", "70300530"};
        // The comparison is by index, so the order of functionIds must match the order of the list
        // above.
        for (int i = 0; i < kFunctionCount; ++i) QCOMPARE(s.functionIds[i], ids[i]);
    }

    void menuOrderOfTheFunctions() {
        const QStringList exports{"openysd", "openskd", "openyfd", "openfkd", "opencon", "openlqd"};
        const QStringList captions{"应收单", "收款单", "应付单", "付款单", "寄存单", "领取单"};
        for (int i = 0; i < kFunctionCount; ++i) {
            // The index into hostFunctions() fixes the menu position; export name and caption must
            // agree at each position.
            QCOMPARE(QLatin1String(hostFunctions()[i].exportName), exports[i]);
            QCOMPARE(QString::fromUtf8(hostFunctions()[i].caption), captions[i]);
            // functionIndex maps an export name back to its position in hostFunctions().
            QCOMPARE(functionIndex(exports[i]), i);
        }
        // An export name not in the table gives -1 rather than a valid index.
        QCOMPARE(functionIndex("openxyz"), -1);
    }

    void missingFileGivesDefaults() {
        QTemporaryDir dir;
        // The file does not exist yet, so load has no keys to read and must return the defaults
        // unchanged.
        auto ini = openSettingsFile(dir.filePath("none.ini"));
        QVERIFY(HostSettings::load(*ini) == HostSettings::defaults());
    }

    void roundTripThroughTheIniFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("host.ini");
        const HostSettings s = sample();
        {
            // The inner block ends this handle's lifetime, with what it wrote, before the file is
            // checked and opened again.
            auto ini = openSettingsFile(path);
            s.save(*ini);
        }
        QVERIFY(QFile::exists(path));
        auto ini = openSettingsFile(path);
        QVERIFY(HostSettings::load(*ini) == s);
        // Colours are kept as Windows RGB values, red in the low byte.
        QCOMPARE(ini->value("login/TreeFontColor").toString(), QStringLiteral("255"));
        // 0x00C0FFEE is stored as its decimal value, 12648430, not in hexadecimal.
        QCOMPARE(ini->value("login/TreeColor").toString(), QString::number(0x00C0FFEE));
        // Function ids live in the functions group, keyed by export name; openyfd is index 2,
        // hence F2.
        QCOMPARE(ini->value("functions/openyfd").toString(), QStringLiteral("F2"));
    }

    void savedBlanksStayBlank() {
        // A field the user cleared must not come back as its default.
        QTemporaryDir dir;
        const QString path = dir.filePath("host.ini");
        // Blanking these fields checks that load tells an empty stored value apart from a missing
        // key.
        HostSettings s = HostSettings::defaults();
        s.userName.clear();
        s.rightList.clear();
        s.htmlHelpFile.clear();
        s.functionIds[0].clear();
        {
            auto ini = openSettingsFile(path);
            s.save(*ini);
        }
        auto ini = openSettingsFile(path);
        const HostSettings back = HostSettings::load(*ini);
        QVERIFY(back.userName.isEmpty());
        QVERIFY(back.rightList.isEmpty());
        QVERIFY(back.htmlHelpFile.isEmpty());
        QVERIFY(back.functionIds[0].isEmpty());
        // A field that was not cleared still loads with its saved value, so the blanks above come
        // only from the clearing.
        QCOMPARE(back.userCode, QStringLiteral("demo"));
    }

    void handWrittenFile() {
        // Missing keys keep their defaults; colours may be written in hexadecimal; junk falls back.
        QTemporaryDir dir;
        const QString path = dir.filePath("host.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // TreeColor is written in hex and means blue, since red is the low byte;
        // TreeFontColor=blue is not a number and must fall back; the user name is raw UTF-8 bytes;
        // openlqd is index 5.
        f.write("[login]\nCorpKey=0002\nTreeColor=0x00FF0000\nTreeFontColor=blue\nLocalDeptEmp=true\n"
                "UserName=\xe6\x9d\x8e\xe7\xba\xa2\n[functions]\nopenlqd=999\n");
        f.close();
        auto ini = openSettingsFile(path);
        const HostSettings s = HostSettings::load(*ini);
        // The expected value starts from the defaults, so every key absent from the file, and the
        // unreadable TreeFontColor, must load as its default.
        HostSettings expected = HostSettings::defaults();
        expected.corpKey = QStringLiteral("0002");
        expected.treeColor = 0x00FF0000;
        expected.localDeptEmp = true;
        expected.userName = QStringLiteral("李红");
        expected.functionIds[5] = QStringLiteral("999");
        QVERIFY(s == expected);
    }

    void colours_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("rgb");
        QTest::newRow("red") << "#FF0000" << true << 0x000000FF;
        QTest::newRow("green, no #") << "00FF00" << true << 0x0000FF00;
        QTest::newRow("blue, lower case") << "#0000ff" << true << 0x00FF0000;
        // Surrounding spaces are trimmed; with R=11, G=22 and B=33, red goes to the low byte,
        // giving 0x00332211.
        QTest::newRow("mixed") << " #112233 " << true << 0x00332211;
        // Only exactly six hex digits, with or without #, are accepted; the rgb column is unused
        // for rejected rows.
        QTest::newRow("too short") << "#12345" << false << 0;
        QTest::newRow("too long") << "#1234567" << false << 0;
        QTest::newRow("name") << "red" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    void colours() {
        QFETCH(QString, hex);
        QFETCH(bool, valid);
        QFETCH(int, rgb);
        // got starts at -1 so a parse that reports success without writing would fail the
        // comparison below.
        std::int32_t got = -1;
        QCOMPARE(windowsRgbFromHex(hex, &got), valid);
        if (!valid) return;
        QCOMPARE(got, rgb);
        // Converting back always writes a leading # and upper case, so "#0000ff" comes back as
        // "#0000FF" and " #112233 " as "#112233".
        QCOMPARE(windowsRgbToHex(rgb), "#" + hex.trimmed().remove('#').toUpper());
        // The round trip through the colour type must give back the same RGB integer.
        QCOMPARE(windowsRgbFromColor(colorFromWindowsRgb(rgb)), rgb);
    }

    void formShowsAndReturnsEveryField() {
        const HostSettings s = sample();
        LoginDialog dlg(s);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("登录设置"));
        QCOMPARE(dlg.findChild<QLineEdit*>("edUserName")->text(), QStringLiteral("李红"));
        // The line edit shows the colour as #RRGGBB, so 0x00C0FFEE appears with its low byte first
        // as #EEFFC0.
        QCOMPARE(dlg.findChild<QLineEdit*>("edTreeColor")->text(), QStringLiteral("#EEFFC0"));
        // Function edits are named edFun_ followed by the export name; opencon is index 4, so it
        // shows F4.
        QCOMPARE(dlg.findChild<QLineEdit*>("edFun_opencon")->text(), QStringLiteral("F4"));
        QVERIFY(dlg.findChild<QCheckBox*>("chkLocalDeptEmp")->isChecked());
        // Reading the form back without edits must reproduce the input in every field compared by
        // operator==.
        QVERIFY(dlg.settings() == s);
    }

    void formEdits() {
        LoginDialog dlg(HostSettings::defaults());
        // The leading and trailing spaces are removed when the form is read, as the comparison
        // below shows.
        dlg.findChild<QLineEdit*>("edServerHost")->setText("  10.1.1.1:2110 ");
        // #0080FF is R=00, G=80, B=FF, stored with red low as 0x00FF8000.
        dlg.findChild<QLineEdit*>("edTreeFontColor")->setText("#0080FF");
        dlg.findChild<QLineEdit*>("edSyncTarget")->setText("HQ");
        // openskd is index 1 in the function table, so this edit lands in functionIds[1].
        dlg.findChild<QLineEdit*>("edFun_openskd")->setText("123");
        dlg.findChild<QCheckBox*>("chkLocalDeptEmp")->setChecked(true);
        const HostSettings s = dlg.settings();
        QCOMPARE(s.serverHost, QStringLiteral("10.1.1.1:2110"));
        QCOMPARE(s.treeFontColor, 0x00FF8000);
        QCOMPARE(s.syncTarget, QStringLiteral("HQ"));
        QCOMPARE(s.functionIds[1], QStringLiteral("123"));
        QVERIFY(s.localDeptEmp);
    }

    void formRefusesIncompleteValues_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        // A server made only of spaces counts as blank; a colour without # is accepted, as in the
        // colour parser, and a blank rights list is allowed.
        QTest::newRow("blank server") << "edServerHost" << "   " << false;
        QTest::newRow("short colour") << "edTreeColor" << "#FFF" << false;
        QTest::newRow("empty colour") << "edTreeFontColor" << "" << false;
        QTest::newRow("colour without #") << "edTreeColor" << "A0B0C0" << true;
        QTest::newRow("blank rights") << "edRightList" << "" << true;
    }
    void formRefusesIncompleteValues() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        LoginDialog dlg(HostSettings::defaults());
        auto* okButton = dlg.findChild<QPushButton*>("btnOk");
        // With the defaults every field is acceptable, so OK starts enabled before the one edit.
        QVERIFY(okButton->isEnabled());
        dlg.findChild<QLineEdit*>(field)->setText(value);
        QCOMPARE(dlg.canAccept(), ok);
        // The OK button's enabled state follows canAccept after each edit.
        QCOMPARE(okButton->isEnabled(), ok);
        okButton->click();
        // When the values are refused, the click does not accept the dialog, so result() is not
        // Accepted.
        QCOMPARE(dlg.result() == QDialog::Accepted, ok);
    }

    void restoreDefaults() {
        LoginDialog dlg(sample());
        const auto buttons = dlg.findChildren<QPushButton*>();
        QPushButton* restore = nullptr;
        // The restore button is found by its caption, not by object name; if several match, the
        // last one found is used.
        for (QPushButton* b : buttons)
            if (b->text() == QStringLiteral("恢复默认")) restore = b;
        QVERIFY(restore);
        restore->click();
        // The dialog opened on the sample, so matching the defaults means every compared field was
        // reset.
        QVERIFY(dlg.settings() == HostSettings::defaults());
    }
};

QTEST_MAIN(HostSettingsTest)
#include "tst_host_settings.moc"
