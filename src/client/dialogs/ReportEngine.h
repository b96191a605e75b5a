#pragma once
// The voucher report engine: report templates (JSON documents, see docs/report-templates.md),
// their expressions, and the renderer that paginates a master record and its detail rows onto a
// printer, a PDF writer or an image.

#include "core/Money.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>
#include <memory>
#include <stdexcept>

class QPainter;
class QPagedPaintDevice;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

// The two data pipelines a template refers to.
inline const QString kMasterPipeline = QStringLiteral("BDE_Master");
inline const QString kDetailPipeline = QStringLiteral("BDE_Detail");

// Report defaults used where a template leaves them out.
inline const QString kDefaultDocumentName = QStringLiteral("出库结算单");
inline constexpr double kDefaultMarginTop = 0.65;
inline constexpr double kDefaultMarginBottom = 6.35;
inline constexpr double kDefaultMarginLeft = 4.35;
inline constexpr double kDefaultMarginRight = 6.35;

// A template that cannot be read, or a report that cannot be produced.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// One node of a parsed expression.
struct ReportExpr {
    enum Kind { Literal, FieldRef, Call, Add, Sub, Neg };
    Kind kind = Literal;
    QVariant value;      // Literal: Money or QString
    QString pipeline;    // FieldRef: "BDE_Master", "BDE_Detail" or empty (the band decides)
    QString name;        // FieldRef: field name; Call: function name in lower case
    QVector<std::shared_ptr<ReportExpr>> args;
};
using ReportExprPtr = std::shared_ptr<ReportExpr>;

// Parses an expression text; throws ReportError naming the fault.
ReportExprPtr parseReportExpression(const QString& text);

// Formats a number by a picture such as "0", "0.00" or "#,##0.00", exactly, halves away from zero
// (2.345 -> "2.35", 0.005 -> "0.01"); an empty picture gives the plain text ("12.5"), a picture
// without a digit placeholder gives itself. A double is first read as the decimal it stands for.
QString formatReportNumber(Money x, const QString& picture);
QString formatReportNumber(double x, const QString& picture);

// The font of an element (or the template's default font).
struct ReportFont {
    QString family;
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    bool operator==(const ReportFont&) const = default;
};

// The font an element is printed with.
QFont reportQFont(const ReportFont& font);

// What an element draws.
enum class ReportElementKind { Text, Field, Expression, Line, Box, Image };

// Sides of an element's border.
enum ReportBorder { BorderLeft = 0x1, BorderTop = 0x2, BorderRight = 0x4, BorderBottom = 0x8, BorderAll = 0xF };

// One element of a band: position and size in millimetres from the band's top-left corner.
struct ReportElement {
    ReportElementKind kind = ReportElementKind::Text;
    QString name;
    QRectF rect;          // mm
    QString text;         // Text: the caption
    QString pipeline;     // Field: "BDE_Master" or "BDE_Detail"
    QString field;        // Field: the field name (letter case does not matter)
    QString format;       // Field/Expression: number picture or date format
    QString expression;   // Expression: the source text
    bool hasFont = false; // false: the template's font
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int borders = 0;      // ReportBorder bits
    double lineWidth = 0.2;  // mm, for lines, boxes and borders
    bool wrap = false;
    QColor color;         // text/line colour; invalid: black
    QString imageData;    // Image: base64 of a PNG/JPEG
    QString imagePath;    // Image: a file relative to the template's folder
    QImage image;         // Image: decoded at load
    ReportExprPtr compiled;  // Expression: parsed at load

    QString kindName() const;
};

// The parts of a report page, in the order they are printed.
// The column header prints above the detail rows on every page they run over.
enum class ReportBandKind { Title = 0, PageHeader, Master, ColumnHeader, Detail, Summary, PageFooter };
inline constexpr int kReportBandCount = 7;
QString reportBandKey(ReportBandKind kind);      // "title", "pageHeader", ...
QString reportBandCaption(ReportBandKind kind);  // "标题", "页眉", ...

// A band: a strip of the page of a fixed height with its elements.
struct ReportBand {
    bool present = false;
    double height = 0;  // mm
    QVector<ReportElement> elements;
};

// A report template: page, default font and the bands.
class ReportTemplate {
public:
    ReportTemplate();

    QString name;
    QString documentName;   // empty: "出库结算单"
    QString paper = QStringLiteral("A4");  // a named paper, or "Custom" with pageSize
    QSizeF pageSize{210, 297};  // mm, portrait
    bool landscape = false;
    QMarginsF margins{kDefaultMarginLeft, kDefaultMarginTop, kDefaultMarginRight, kDefaultMarginBottom};
    ReportFont font;
    std::array<ReportBand, kReportBandCount> bands;

    ReportBand& band(ReportBandKind k) { return bands[size_t(k)]; }
    const ReportBand& band(ReportBandKind k) const { return bands[size_t(k)]; }
    // The paper as laid out (landscape swaps width and height), mm.
    QSizeF paperSize() const;
    QString effectiveDocumentName() const { return documentName.isEmpty() ? kDefaultDocumentName : documentName; }
    // The element of that name and its band; nullptr when there is none.
    ReportElement* findElement(const QString& elementName, ReportBandKind* bandOut = nullptr);

    // Reads a template; throws ReportError when the text is not a well-formed template.
    // baseDir resolves image paths.
    static ReportTemplate fromJson(const QByteArray& json, const QString& baseDir = QString());
    static ReportTemplate load(const QString& path);
    QByteArray toJson() const;
    // Writes the template to a file; throws ReportError when it cannot be written.
    void save(const QString& path) const;
    // Re-parses an element's expression and reloads its image after an edit; throws ReportError.
    void compileElement(ReportElement& e) const;

    QString baseDir;  // folder of the file it came from
};

// Lays out and renders one report: a template bound to a master record and detail rows.
class ReportEngine {
public:
    // master: its current record is printed; detail: every visible row (may be null). Neither
    // dataset's cursor is moved.
    ReportEngine(const ReportTemplate& tpl, const ClientDataSet* master, const ClientDataSet* detail);

    void setPrintDate(const QDate& date) { m_printDate = date; }
    int pageCount();
    // Prints every page onto a printer or PDF writer (page size set from the template, no
    // device margins); throws ReportError when the device refuses.
    void print(QPagedPaintDevice& device);
    // One page (0-based) as an image at the given resolution.
    QImage renderPage(int page, double dpi = 96);
    // Renders one page onto a painter whose device is the whole paper.
    void renderPage(QPainter& painter, int page);

    // The text an element shows for the master record / a detail row (for tests and the designer).
    QString elementText(const ReportElement& e, int detailRow = -1, int page = 0);

private:
    struct Placement {
        ReportBandKind band;
        double y;            // mm from the paper's top
        int detailRow = -1;  // detail band: the row
    };
    struct Page {
        QVector<Placement> items;
        QVector<int> detailRows;
    };
    struct Context {
        int detailRow = -1;
        int page = 0;
        bool inDetail = false;
    };
    void layout();
    QVariant evaluate(const ReportExpr& e, const Context& c);
    QVariant fieldValue(const QString& pipeline, const QString& field, const Context& c, bool* numeric);
    QString fieldText(const ReportElement& e, const Context& c);
    QString textOf(const ReportElement& e, const Context& c);
    Money detailSum(const QString& field, const QVector<int>* rows);
    void drawBand(QPainter& p, const ReportBand& band, double top, const Context& c, double pxPerMm);

    const ReportTemplate& m_tpl;
    const ClientDataSet* m_master;
    const ClientDataSet* m_detail;
    QDate m_printDate;
    bool m_laidOut = false;
    QVector<Page> m_pages;
};

}  // namespace arap::client
