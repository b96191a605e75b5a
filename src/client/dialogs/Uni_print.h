#pragma once
// The common voucher print window: loads a voucher kind's report template, binds the voucher's
// header and lines, and prints, previews or opens the template in the report designer.

#include <QDialog>
#include <QString>

namespace arap {
class ClientDataSet;
}

namespace arap::client {

// Common voucher print window ("公共单据打印窗口"); never shown itself, it only drives the report engine.
class Tfrm_PPrint : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_PPrint(QWidget* parent = nullptr);
    ~Tfrm_PPrint() override;

    // Prints (mode 0), previews (mode 1) or designs (mode 2) the template `templateName` + ".rtm"
    // with the current record of `master` and every row of `detail` (which may be null). A missing
    // or unreadable template is told to the user and nothing is printed. The caller's datasets are
    // copied, never moved or changed. Printer and engine failures are thrown (ReportError).
    void PrintVoucher(ClientDataSet* master, ClientDataSet* detail, int mode, const QString& templateName);

    // The folder of the templates: the host program's folder + "report/RTM/", or + "RTM/" when the
    // product code (upper-cased) contains "VXB". Ends with a slash.
    static QString TemplateFolder();
    // The template's path as named: folder + templateName + ".rtm" (letter case kept).
    static QString TemplatePath(const QString& templateName);
    // The file to load: the path as named when it exists, else a file of the folder whose name
    // matches it without regard to letter case (windows name "RTM_r3", the file is "RTM_R3.rtm");
    // empty when there is none.
    static QString FindTemplate(const QString& templateName);

    // The window's own copies of the voucher datasets, bound to the template's pipelines.
    ClientDataSet* BDE_Master;
    ClientDataSet* BDE_Detail;
};

}  // namespace arap::client
