/*
 * Modal form for every HostSettings field, with a login group and a function-id group on the left
 * and a product-and-display group on the right. setSettings copies settings into the fields and
 * settings() reads them back. Colours are shown as "#RRGGBB" text and converted to Windows RGB on
 * the way in and out. canAccept demands a non-empty server address and two complete colours, and
 * updateOk keeps the OK button enabled only while that holds. The caller reads settings() after
 * exec() returns Accepted.
 */
#include "host/LoginDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace arap::host {

LoginDialog::LoginDialog(const HostSettings& settings, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("登录设置"));

    auto* loginBox = new QGroupBox(QStringLiteral("登录"), this);
    auto* login = new QFormLayout(loginBox);
    m_serverHost = addText(login, QStringLiteral("服务器地址"), "edServerHost");
    m_serverHost->setPlaceholderText(QStringLiteral("主机[:端口]"));
    m_corpKey = addText(login, QStringLiteral("公司"), "edCorpKey");
    m_accountId = addText(login, QStringLiteral("账套"), "edAccountId");
    m_userCode = addText(login, QStringLiteral("操作员编码"), "edUserCode");
    m_userName = addText(login, QStringLiteral("操作员姓名"), "edUserName");
    m_machineName = addText(login, QStringLiteral("工作站"), "edMachineName");
    m_rightList = addText(login, QStringLiteral("权限"), "edRightList");
    m_rightList->setToolTip(QStringLiteral("WQMH 表示全部权限；否则为 &功能码& 的列表"));

    auto* productBox = new QGroupBox(QStringLiteral("产品与显示"), this);
    auto* product = new QFormLayout(productBox);
    m_productCode = addText(product, QStringLiteral("产品编码"), "edProductCode");
    m_productKey = addText(product, QStringLiteral("产品主键"), "edProductKey");
    m_headCorpKey = addText(product, QStringLiteral("总部公司"), "edHeadCorpKey");
    m_syncTarget = addText(product, QStringLiteral("同步目标"), "edSyncTarget");
    m_treeColor = addColor(product, QStringLiteral("树背景色"), "edTreeColor");
    m_treeFontColor = addColor(product, QStringLiteral("树字体色"), "edTreeFontColor");
    m_localDeptEmp = new QCheckBox(QStringLiteral("部门员工本地化"), productBox);
    m_localDeptEmp->setObjectName(QStringLiteral("chkLocalDeptEmp"));
    product->addRow(QString(), m_localDeptEmp);
    m_htmlHelpFile = addText(product, QStringLiteral("帮助文件"), "edHtmlHelpFile");

    auto* funBox = new QGroupBox(QStringLiteral("功能号"), this);
    auto* fun = new QFormLayout(funBox);
    for (int i = 0; i < kFunctionCount; ++i) {
        const HostFunction& f = hostFunctions()[i];
        // Rows follow hostFunctions() order, so m_functionIds[i] matches functionIds[i]; each
        // field's object name is "edFun_" plus the export name.
        m_functionIds[i] = addText(fun, QString::fromUtf8(f.caption), (QByteArray("edFun_") + f.exportName).constData());
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults,
                                         this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::RestoreDefaults)->setText(QStringLiteral("恢复默认"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    m_ok->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // canAccept is checked again here, so accept never follows an accepted signal while the
        // fields are invalid, even though OK is normally disabled then.
        if (canAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] { setSettings(HostSettings::defaults()); });

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(loginBox);
    left->addWidget(funBox);
    columns->addLayout(left);
    columns->addWidget(productBox, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // Only these three fields affect canAccept, so only they re-evaluate the OK button as they
    // change.
    for (QLineEdit* e : {m_serverHost, m_treeColor, m_treeFontColor})
        connect(e, &QLineEdit::textChanged, this, &LoginDialog::updateOk);
    // Filled once every widget exists; setSettings ends with updateOk, so OK starts in the right
    // state.
    setSettings(settings);
}

QLineEdit* LoginDialog::addText(QFormLayout* form, const QString& label, const char* name) {
    // Parented to the group box that owns the form, so the dialog's widget tree deletes it.
    auto* e = new QLineEdit(form->parentWidget());
    e->setObjectName(QLatin1String(name));
    form->addRow(label, e);
    return e;
}

QLineEdit* LoginDialog::addColor(QFormLayout* form, const QString& label, const char* name) {
    auto* row = new QWidget(form->parentWidget());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* e = new QLineEdit(row);
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(QStringLiteral("#RRGGBB"));
    // The validator admits up to six hex digits with an optional '#', so partial input such as
    // "#FF" can be typed; canAccept still demands all six digits.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{0,6}")), e));
    auto* pick = new QToolButton(row);
    pick->setText(QStringLiteral("..."));
    pick->setToolTip(QStringLiteral("选择颜色"));
    // The line edit is captured, so each picker writes back only into its own field.
    connect(pick, &QToolButton::clicked, this, [this, e] { pickColor(e); });
    h->addWidget(e, 1);
    h->addWidget(pick);
    form->addRow(label, row);
    return e;
}

void LoginDialog::setSettings(const HostSettings& s) {
    m_serverHost->setText(s.serverHost);
    m_corpKey->setText(s.corpKey);
    m_accountId->setText(s.accountId);
    m_userCode->setText(s.userCode);
    m_userName->setText(s.userName);
    m_machineName->setText(s.machineName);
    m_rightList->setText(s.rightList);
    m_productCode->setText(s.productCode);
    m_productKey->setText(s.productKey);
    m_headCorpKey->setText(s.headCorpKey);
    m_syncTarget->setText(s.syncTarget);
    m_treeColor->setText(windowsRgbToHex(s.treeColor));
    m_treeFontColor->setText(windowsRgbToHex(s.treeFontColor));
    m_localDeptEmp->setChecked(s.localDeptEmp);
    for (int i = 0; i < kFunctionCount; ++i) m_functionIds[i]->setText(s.functionIds[i]);
    m_htmlHelpFile->setText(s.htmlHelpFile);
    // Called directly rather than relying on the textChanged connections, so OK is re-evaluated on
    // every fill.
    updateOk();
}

HostSettings LoginDialog::settings() const {
    HostSettings s;
    // Only the server address is trimmed; every other text is kept exactly as typed.
    s.serverHost = m_serverHost->text().trimmed();
    s.corpKey = m_corpKey->text();
    s.accountId = m_accountId->text();
    s.userCode = m_userCode->text();
    s.userName = m_userName->text();
    s.machineName = m_machineName->text();
    s.rightList = m_rightList->text();
    s.productCode = m_productCode->text();
    s.productKey = m_productKey->text();
    s.headCorpKey = m_headCorpKey->text();
    s.syncTarget = m_syncTarget->text();
    // The parse result is ignored: an invalid colour leaves the default-constructed value (white
    // background, black font), hence settings() is valid only when canAccept().
    windowsRgbFromHex(m_treeColor->text(), &s.treeColor);
    windowsRgbFromHex(m_treeFontColor->text(), &s.treeFontColor);
    s.localDeptEmp = m_localDeptEmp->isChecked();
    for (int i = 0; i < kFunctionCount; ++i) s.functionIds[i] = m_functionIds[i]->text();
    s.htmlHelpFile = m_htmlHelpFile->text();
    return s;
}

bool LoginDialog::canAccept() const {
    return !m_serverHost->text().trimmed().isEmpty() && windowsRgbFromHex(m_treeColor->text(), nullptr) &&
           windowsRgbFromHex(m_treeFontColor->text(), nullptr);
}

void LoginDialog::updateOk() {
    if (m_ok) m_ok->setEnabled(canAccept());
}

void LoginDialog::pickColor(QLineEdit* field) {
    std::int32_t rgb = 0;
    // An invalid or partial text leaves rgb at 0, so the colour dialog then opens on black.
    windowsRgbFromHex(field->text(), &rgb);
    const QColor c = QColorDialog::getColor(colorFromWindowsRgb(rgb), this, QStringLiteral("选择颜色"));
    // An invalid colour means the dialog was cancelled and the field is kept; a chosen colour is
    // written back as upper-case "#RRGGBB", e.g. "#FF8000".
    if (c.isValid()) field->setText(windowsRgbToHex(windowsRgbFromColor(c)));
}

}  // namespace arap::host
