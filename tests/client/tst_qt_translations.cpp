// Qt's own texts in the users' language: the standard buttons of Qt's dialogs read in Chinese once
// a voucher window exists (Qt's translations installed on the machine).

#include "client/common/QtTranslations.h"
#include "client/common/VoucherForm.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QtTest>

using namespace arap::client;

class TestQtTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void standardButtonsSpeakChinese() {
        const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
        if (!QFile::exists(file)) QSKIP("Qt's Chinese translations (qt6-translations-l10n) are not installed");
        {
            QDialogButtonBox before(QDialogButtonBox::Cancel);
            QVERIFY(!before.button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")));
        }
        TVoucherForm window;  // any window of the library
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QVERIFY(InstallQtTranslations());  // once only; asking again changes nothing
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qt_translations.moc"
