/*
 * Prints a voucher through a report template. PrintVoucher resolves the .rtm file under
 * TemplateFolder, with a fallback that ignores letter case. It copies the caller's master and
 * detail rows into two datasets the window owns, which carry the pipeline names. It then loads the
 * template and either sends it through ui().printDocument with a ReportEngine, or opens
 * TReportDesigner. The owned datasets are the state shared by these steps: they are filled at the
 * start of each call and closed by a scope guard however the call ends.
 */
#include "client/dialogs/Uni_print.h"

#include "client/common/Help.h"
#include "client/common/Ui.h"
#include "client/common/uni_function.h"
#include "client/data/LoginContext.h"
#include "client/dialogs/ReportDesigner.h"
#include "client/dialogs/ReportEngine.h"
#include "core/ClientDataSet.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <exception>

namespace arap::client {

namespace {

// Makes `to` a copy of the rows `from` shows, in the order it shows them, with the same current
// row and the same titles and display formats; the caller's dataset is only read.
void copyShownRows(ClientDataSet& to, const ClientDataSet* from) {
    // The copy is cleared first, so a null or inactive source leaves it empty rather than holding
    // an earlier voucher's rows.
    to.clear();
    if (!from || !from->isActive()) return;
    to.loadPacket(from->toResultSet(true), ClientDataSet::ClearFilter);
    // Titles and display formats are copied field by field, matched by name; source fields that
    // have no counterpart in the copy are skipped.
    for (int i = 0; i < from->fieldCount(); ++i) {
        const Field* src = from->field(i);
        if (Field* dst = to.fieldByName(src->name())) {
            dst->setDisplayLabel(src->displayLabel());
            dst->setDisplayFormat(src->displayFormat());
        }
    }
    // The current row is set last, after loading, so the master's current record is the one the
    // report prints.
    to.setRow(from->row());
}

}  // namespace

Tfrm_PPrint::Tfrm_PPrint(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_PPrint"));
    setWindowTitle(QStringLiteral("公共单据打印窗口"));
    BDE_Master = new ClientDataSet(this);
    // The object names are the pipeline names, which is how the template's pipelines find these
    // datasets.
    BDE_Master->setObjectName(kMasterPipeline);
    BDE_Detail = new ClientDataSet(this);
    BDE_Detail->setObjectName(kDetailPipeline);
}

Tfrm_PPrint::~Tfrm_PPrint() {
    BDE_Master->close();
    BDE_Detail->close();
}

QString Tfrm_PPrint::TemplateFolder() {
    QString folder = hostProgramFolder();
    // Either separator is accepted as the ending; otherwise '/' is added.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
    // The product code is upper-cased before the test, so "xvxb2" also selects the short "RTM/"
    // folder.
    const bool vxb = sysInfo().ProductCode.toUpper().contains(QLatin1String("VXB"));
    return folder + (vxb ? QStringLiteral("RTM/") : QStringLiteral("report/RTM/"));
}

QString Tfrm_PPrint::TemplatePath(const QString& templateName) {
    return TemplateFolder() + templateName + QStringLiteral(".rtm");
}

QString Tfrm_PPrint::FindTemplate(const QString& templateName) {
    const QString exact = TemplatePath(templateName);
    // The exact path is tried first, so the directory listing is only read when it is missing.
    if (QFileInfo(exact).isFile()) return exact;
    // File systems that tell letter case apart: take the one file whose name differs only in case.
    const QString wanted = QFileInfo(exact).fileName();
    const QDir dir(TemplateFolder());
    // Names come sorted, so when several files match without regard to case, the first in sorted
    // order is taken.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(name);
    return QString();
}

void Tfrm_PPrint::PrintVoucher(ClientDataSet* master, ClientDataSet* detail, int mode, const QString& templateName) {
    // The path as named is kept only for the notice, so the message shows the expected file and
    // not an empty string.
    const QString path = TemplatePath(templateName);
    const QString file = FindTemplate(templateName);
    if (file.isEmpty()) {
        ShowNotice(path + QStringLiteral(" 文件可能已丢失!"));
        return;
    }

    copyShownRows(*BDE_Master, master);
    copyShownRows(*BDE_Detail, detail);
    // From here on, both copies are closed on every exit path, including the early returns and any
    // exception thrown by the engine or the printer.
    struct CloseScratch {
        Tfrm_PPrint* w;
        ~CloseScratch() {
            w->BDE_Master->close();
            w->BDE_Detail->close();
        }
    } closeScratch{this};

    ReportTemplate tpl;
    try {
        tpl = ReportTemplate::load(file);
    } catch (const ReportError&) {
        // A template that cannot be read is reported and nothing is printed; the guard still
        // closes the copies.
        ShowNotice(file + QStringLiteral(" 文件可能已被破坏!"));
        return;
    }

    // A null detail means the engine and the designer receive no detail pipeline, even though
    // BDE_Detail exists and has been cleared.
    const ClientDataSet* detailData = detail ? BDE_Detail : nullptr;
    // Modes other than 0, 1 and 2 load the template and then do nothing more.
    if (mode == 0 || mode == 1) {
        // The painter callback may run inside the preview's event loop: faults are carried out of it
        // and thrown here, to the caller.
        std::exception_ptr fault;
        // The second argument is true only for mode 1, the preview.
        const bool done = ui().printDocument(tpl.effectiveDocumentName(), mode == 1, [&](QPrinter& printer) {
            try {
                ReportEngine engine(tpl, BDE_Master, detailData);
                engine.print(printer);
                return true;
            } catch (...) {
                // Only the first fault is kept; later pages that fail do not overwrite it.
                if (!fault) fault = std::current_exception();
                return false;
            }
        });
        if (fault) std::rethrow_exception(fault);
        // A failure with no exception behind it, such as a refused printer, is still raised as a
        // ReportError.
        if (!done) throw ReportError(QStringLiteral("打印机无法执行该操作！"));
    } else if (mode == 2) {
        TReportDesigner designer(tpl, file, BDE_Master, detailData, parentWidget());
        // The designer opens maximised and modal, over the caller's parent widget rather than this
        // hidden window.
        designer.setWindowState(designer.windowState() | Qt::WindowMaximized);
        ui().execDialog(&designer);
    }
}

}  // namespace arap::client
