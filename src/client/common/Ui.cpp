/*
 * Production side of the UI seam and the application's exception routing. ui() answers the driver
 * installed by setUi, or this file's own ProductionUi when none is installed. messageBox turns the
 * MsgButton bit set into Qt standard buttons and turns the answer back into a MsgButton. guarded
 * catches what escapes a handler and hands it to handleException, which prefers the handler set by
 * setApplicationExceptionHandler over a plain error box.
 */
#include "client/common/Ui.h"

#include "client/common/Progress.h"
#include "client/data/Errors.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPrintPreviewWidget>
#include <QScreen>

namespace arap::client {

namespace {
// The default seam, used whenever no test driver is installed.
ProductionUi g_production;
Ui* g_ui = nullptr;
// Empty until set; handleException checks it on every call.
ExceptionHandler g_handler;

// MsgIcon::None, and any value outside the listed cases, gives a box with no icon.
QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

Ui& ui() { return g_ui ? *g_ui : g_production; }

std::unique_ptr<ProgressSink> Ui::progress(QWidget* parent, const QString& label, int total) {
    return makeProgressDialog(parent, label, total);
}
void setUi(Ui* u) { g_ui = u; }

int ProductionUi::messageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon, int buttons) {
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, parent);
    struct Map {
        int ours;
        QMessageBox::StandardButton qt;
        const char* label;
    };
    // Buttons are added in this order with these labels; MbYes|MbNo (0xC) adds Yes, then No.
    const Map map[] = {{MbYes, QMessageBox::Yes, "是(&Y)"}, {MbNo, QMessageBox::No, "否(&N)"},
                       {MbOk, QMessageBox::Ok, "确定"},     {MbCancel, QMessageBox::Cancel, "取消"}};
    for (const Map& m : map) {
        if (!(buttons & m.ours)) continue;
        box.addButton(m.qt);
        box.button(m.qt)->setText(QString::fromUtf8(m.label));
    }
    // With no requested button the box could not be answered, so a plain Ok with Qt's own text is
    // added.
    if (buttons == 0) box.addButton(QMessageBox::Ok);
    const int r = box.exec();
    for (const Map& m : map)
        if (r == m.qt) return m.ours;
    // The box was closed without a listed button, for instance by Escape: the answer is Cancel if
    // it was offered, else No, else Ok.
    return (buttons & MbCancel) ? MbCancel : (buttons & MbNo) ? MbNo : MbOk;
}

int ProductionUi::execDialog(QDialog* dialog) { return dialog->exec(); }

void ProductionUi::beep() { QApplication::beep(); }

QString ProductionUi::saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                                   QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, title, dir, filters, selectedFilter, QFileDialog::DontConfirmOverwrite);
}

bool ProductionUi::hasPrinter() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

void SizePrintPreview(QPrintPreviewDialog& dialog) {
    QScreen* screen = dialog.parentWidget() ? dialog.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Ninety percent of the available area, centred on it; a 1920x1040 area gives a 1728x936
        // dialog.
        const QSize size(area.width() * 9 / 10, area.height() * 9 / 10);
        dialog.resize(size);
        dialog.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    // The dialog's own "fit width" command, so its tool bar shows the mode in force.
    for (QAction* a : dialog.findChildren<QAction*>()) {
        if (a->objectName() == QLatin1String("fitWidthAction")) {
            if (!a->isChecked()) a->trigger();
            break;
        }
    }
    // The zoom is also set on the widget itself, so it holds even when no action of that name is
    // found.
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) view->setZoomMode(QPrintPreviewWidget::FitToWidth);
}

bool ProductionUi::printDocument(const QString& documentName, bool preview, const PrintRender& render) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    if (preview) {
        QPrintPreviewDialog dlg(&printer, QApplication::activeWindow());
        SizePrintPreview(dlg);
        bool drawn = true;
        // drawn stays false once any repaint's render answers false; a dialog that never asks to
        // paint answers true.
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) { drawn = render(*p) && drawn; });
        dlg.exec();
        return drawn;
    }
    // When printing directly, an unusable printer fails before render is called.
    if (!printer.isValid()) return false;
    // A printer that refuses the pages says so through its state.
    return render(printer) && printer.printerState() != QPrinter::Error;
}

ExceptionHandler applicationExceptionHandler() { return g_handler; }
void setApplicationExceptionHandler(ExceptionHandler handler) { g_handler = std::move(handler); }

void handleException(const std::exception& e) {
    if (g_handler) {
        g_handler(e);
        return;
    }
    // An AppError shows its own message; other exceptions show what().
    const auto* app = dynamic_cast<const AppError*>(&e);
    const QString text = app ? app->message() : QString::fromUtf8(e.what());
    ui().messageBox(QApplication::activeWindow(), text, QCoreApplication::applicationName(), MsgIcon::Error, MbOk);
}

// Only std::exception is caught; any other thrown type still propagates.
void guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        handleException(e);
    }
}

}  // namespace arap::client
