/*
 * Reports every message box to the host callback without showing it and answers with a button it
 * offered. Each modal dialog runs for real through exec, while a zero-delay timer queued before
 * exec reports the shown dialog to the host and closes it with the host's answer.
 */
#include "client/entry/UnattendedUi.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace arap::client {

int UnattendedUi::messageBox(QWidget*, const QString& text, const QString& caption, MsgIcon, int buttons) {
    if (m_onMessage) m_onMessage(m_context, caption.toUtf8().constData(), text.toUtf8().constData());
    // The list order picks the answer: Ok|Cancel gives MbCancel, and Yes|No gives MbNo.
    for (int b : {MbNo, MbCancel, MbOk, MbYes})
        if (buttons & b) return b;
    return MbOk;
}

int UnattendedUi::execDialog(QDialog* dialog) {
    QPointer<QDialog> d(dialog);
    // The timer fires only inside exec's event loop, so the dialog is already shown; the QPointer
    // covers a dialog deleted before then.
    QTimer::singleShot(0, dialog, [this, d] {
        if (!d) return;
        // The window system has the window and its properties (owner, title) before the host looks.
        QGuiApplication::sync();
        const int result = m_onDialog ? m_onDialog(m_context, d->objectName().toUtf8().constData(),
                                                   static_cast<unsigned long long>(d->winId()))
                                      : int(QDialog::Rejected);
        // The host callback may have destroyed the dialog, so it is checked again.
        if (d) d->done(result);
    });
    return dialog->exec();
}

}  // namespace arap::client
