#pragma once
// A UI seam for test hosts that are not written with Qt (and so cannot install a C++ driver):
// every dialog shown modally runs for real (exec) and is closed as soon as it is on the screen,
// after telling the host its object name and native window; every message box is answered
// without being shown, after telling the host its caption and text. Installed only through the
// test export arap_test_runUnattended; production calls never pass through it.

#include "client/common/Ui.h"

namespace arap::client {

// The host's callbacks (plain C functions; texts are UTF-8).
// onDialog answers the dialog's result (1 accepted, 0 rejected) once the dialog is shown.
using UnattendedDialogShown = int (*)(void* context, const char* objectName, unsigned long long nativeWindow);
using UnattendedMessageShown = void (*)(void* context, const char* caption, const char* text);

class UnattendedUi : public Ui {
public:
    UnattendedUi(UnattendedDialogShown onDialog, UnattendedMessageShown onMessage, void* context)
        : m_onDialog(onDialog), m_onMessage(onMessage), m_context(context) {}

    // Answers the most cautious button offered: No, then Cancel, then OK, then Yes.
    int messageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon, int buttons) override;
    int execDialog(QDialog* dialog) override;
    void beep() override {}
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, QString*) override { return {}; }
    bool hasPrinter() override { return false; }
    bool printDocument(const QString&, bool, const PrintRender&) override { return false; }

private:
    UnattendedDialogShown m_onDialog;
    UnattendedMessageShown m_onMessage;
    void* m_context;
};

}  // namespace arap::client
