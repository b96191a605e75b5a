#pragma once
// The UI seam: every modal interaction of the library goes through here, so windows can be
// driven headless in tests by a scripted driver instead of nested event loops.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class QDialog;
class QWidget;
class QPrinter;
class QPrintPreviewDialog;

namespace arap::client {
class ProgressSink;
}

namespace arap::client {

enum class MsgIcon { None, Information, Warning, Error, Question };

// Buttons of a message box; answers are one of these.
enum MsgButton : int {
    MbOk = 0x1,
    MbCancel = 0x2,
    MbYes = 0x4,
    MbNo = 0x8,
};

// Draws a document onto a printer; answers whether its pages were drawn (false: the printer could
// not be painted on).
using PrintRender = std::function<bool(QPrinter&)>;

// What the production seam does, and what a test driver replaces.
class Ui {
public:
    virtual ~Ui() = default;
    // A modal message box; answers the button pressed.
    virtual int messageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon, int buttons) = 0;
    // Shows a dialog modally; answers QDialog::Accepted or QDialog::Rejected.
    virtual int execDialog(QDialog* dialog) = 0;
    virtual void beep() = 0;
    // A save-file dialog; answers the chosen path (empty when cancelled) and the chosen filter.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                                 QString* selectedFilter) = 0;
    // Whether a printer is installed, and printing/previewing a document through a printer.
    virtual bool hasPrinter() = 0;
    // Lets the painter callback render onto a printer: preview (true) or print at once (false).
    // Answers false when nothing could be printed: no usable printer, or the callback answered false.
    virtual bool printDocument(const QString& documentName, bool preview, const PrintRender& render) = 0;
    // The progress display of long work (common/Progress.h): by default a dialog that appears
    // after about half a second.
    virtual std::unique_ptr<ProgressSink> progress(QWidget* parent, const QString& label, int total);
};

// The seam in force (production by default); tests install a ScriptedUi.
Ui& ui();
void setUi(Ui* ui);  // nullptr restores production

// The production seam: QMessageBox, QDialog::exec, QApplication::beep, QFileDialog, QPrinter.
class ProductionUi : public Ui {
public:
    int messageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon, int buttons) override;
    int execDialog(QDialog* dialog) override;
    void beep() override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                         QString* selectedFilter) override;
    bool hasPrinter() override;
    bool printDocument(const QString& documentName, bool preview, const PrintRender& render) override;
};

// Gives a print preview a usable size (most of the screen it opens on) with the page fitted to
// its width.
void SizePrintPreview(QPrintPreviewDialog& dialog);

// Runs an event handler and hands any exception that escapes it to the application's
// exception handling (Qt lets no exception cross its event loop).
void guarded(const std::function<void()>& handler);

// The application's exception handler, like the platform's Application.OnException: nullptr means
// the standard error box with the exception's message.
using ExceptionHandler = std::function<void(const std::exception& e)>;
ExceptionHandler applicationExceptionHandler();
void setApplicationExceptionHandler(ExceptionHandler handler);
// Passes one exception to the handler in force (or the standard error box).
void handleException(const std::exception& e);

}  // namespace arap::client
