#pragma once
// The "登录设置" dialog: edits the login settings the host passes to the library.

#include "host/HostSettings.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace arap::host {

// Form of every login setting: server, company, operator, rights, product, colours, function ids, help.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(const HostSettings& settings, QWidget* parent = nullptr);

    // Fills the fields from settings.
    void setSettings(const HostSettings& settings);
    // The settings as the fields show them (valid only when canAccept()).
    HostSettings settings() const;
    // Whether the fields hold acceptable values: a server address and two "#RRGGBB" colours.
    bool canAccept() const;

private Q_SLOTS:
    void updateOk();
    void pickColor(QLineEdit* field);

private:
    QLineEdit* addText(QFormLayout* form, const QString& label, const char* name);
    QLineEdit* addColor(QFormLayout* form, const QString& label, const char* name);

    QLineEdit* m_serverHost;
    QLineEdit* m_corpKey;
    QLineEdit* m_accountId;
    QLineEdit* m_userCode;
    QLineEdit* m_userName;
    QLineEdit* m_machineName;
    QLineEdit* m_rightList;
    QLineEdit* m_productCode;
    QLineEdit* m_productKey;
    QLineEdit* m_headCorpKey;
    QLineEdit* m_syncTarget;
    QLineEdit* m_treeColor;
    QLineEdit* m_treeFontColor;
    QCheckBox* m_localDeptEmp;
    std::array<QLineEdit*, kFunctionCount> m_functionIds{};
    QLineEdit* m_htmlHelpFile;
    QPushButton* m_ok = nullptr;
};

}  // namespace arap::host
