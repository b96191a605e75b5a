/*
 * Prints a data grid's visible columns and rows onto a QPrinter, page by page. PrintList checks
 * for a printer and hands a render callback to the UI layer, which calls renderGridPages with the
 * chosen printer. That function builds one GridPageWriter whose run method does all the painting.
 * run sets the scale and page metrics, lays the columns out once, then alternates startPage, rows
 * and endPage, with roomForRow breaking pages and repeating the title row. All positions share one
 * vertical cursor m_y in screen pixel units, and a progress task can cancel the run between rows.
 */
#include "client/common/GridPrint.h"

#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/Progress.h"
#include "client/common/Ui.h"
#include "client/data/LoginContext.h"
#include "core/ClientDataSet.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace arap::client {

namespace {

// Lengths below are in pixels of a 96 dpi screen; the painter scales them to the printer.
constexpr double kScreenDpi = 96.0;
// Margin on each side of the page, in millimetres.
constexpr double kMarginMm = 2.0;
// Space between a cell's border and its text, in screen pixels.
constexpr double kCellPad = 3.0;

// Lays a grid out page by page: page header, texts, title row on every page, rows, footers.
class GridPageWriter {
public:
    GridPageWriter(const DataGrid* grid, QString title, QString before, QString after, QPrinter& printer,
                   ProgressTask* progress)
        : m_grid(grid), m_title(std::move(title)), m_before(std::move(before)), m_after(std::move(after)),
          m_printer(printer), m_progress(progress) {}

    // Answers false when the printer could not be painted on.
    bool run() {
        // Margins are set before painting starts, since the paint rectangle read below depends on
        // them.
        m_printer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
        if (!m_p.begin(&m_printer)) return false;
        // Scaling by resolution over 96 lets every length below be given in screen pixels. On a
        // 600 dpi printer the scale is 6.25, and a paint rectangle 4800 device pixels wide becomes
        // an m_width of 768.
        const double scale = m_printer.resolution() / kScreenDpi;
        m_p.scale(scale, scale);
        const QRectF paint = m_printer.pageLayout().paintRectPixels(m_printer.resolution());
        m_width = paint.width() / scale;
        m_height = paint.height() / scale;

        m_titleFont = QFont(QStringLiteral("宋体"));
        m_titleFont.setBold(true);
        m_titleFont.setPixelSize(24);
        m_footFont = QFont(QStringLiteral("MS Sans Serif"));
        m_footFont.setStyleHint(QFont::SansSerif);
        m_footFont.setPixelSize(11);
        m_cellFont = m_grid ? m_grid->font() : QFont();
        // Cell text uses the grid's font at no less than 9 pixels, or 12 pixels when there is no
        // grid.
        m_cellFont.setPixelSize(qMax(9, m_grid ? QFontInfo(m_grid->font()).pixelSize() : 12));
        m_boldCellFont = m_cellFont;
        m_boldCellFont.setBold(true);

        // Each height is a font height plus padding. The page header takes no space without a
        // title.
        m_headerH = m_title.isEmpty() ? 0 : QFontMetricsF(m_titleFont).height() + 10;
        m_footerH = QFontMetricsF(m_footFont).height() + 6;
        m_rowH = QFontMetricsF(m_cellFont).height() + 6;
        // m_bottom is where the footer band begins; rows must end at or above it.
        m_bottom = m_height - m_footerH;
        layoutColumns();

        startPage();
        paragraph(m_before);
        if (!m_cols.isEmpty()) {
            titleRow();
            const int rows = m_grid->model() ? m_grid->model()->rowCount() : 0;
            for (int r = 0; r < rows; ++r) {
                // Progress is told the model row index before each row is drawn.
                if (m_progress && !m_progress->step(r)) {
                    // Cancelled: the pages drawn so far never reach the printer.
                    m_printer.abort();
                    m_p.end();
                    return false;
                }
                roomForRow();
                QStringList texts;
                for (int c : m_cols) texts << m_grid->cellText(r, c);
                tableRow(texts, false);
            }
            // The footer row is drawn bold and shaded and, like any row, may start a new page.
            if (m_grid->hasFooter()) {
                roomForRow();
                QStringList texts;
                for (int c : m_cols) texts << m_grid->footerText(c);
                tableRow(texts, true);
            }
            // Leaves a small gap between the table and the text after it.
            m_y += 6;
        }
        paragraph(m_after);
        // The last page gets its footer here; the painter's end call decides the result.
        endPage();
        return m_p.end();
    }

private:
    void layoutColumns() {
        // Without a grid or a dataset no columns are laid out, and run prints only the header, the
        // texts and the footer.
        if (!m_grid || !m_grid->dataSet()) return;
        m_cols = shownGridColumns(m_grid);
        const QHeaderView* h = m_grid->horizontalHeader();
        double total = 0;
        for (int c : m_cols) {
            // Each width is the header's section size with a floor of 16 pixels. Example of the
            // narrowing below: widths 400 and 600 on a page 800 wide total 1000, so each is
            // multiplied by 0.8, giving 320 and 480.
            const double w = qMax(16, h->sectionSize(m_grid->modelColumn(c)));
            m_widths.append(w);
            m_numeric.append(m_grid->dataSet()->field(m_grid->modelColumn(c))->isNumeric());
            total += w;
        }
        // Columns wider than the page are narrowed together so that every column is on paper.
        if (total > m_width)
            for (double& w : m_widths) w *= m_width / total;
    }

    void startPage() {
        // The page counter makes only the second and later calls ask for a new sheet, because
        // beginning to paint already opened the first page.
        if (m_pages++ > 0) m_printer.newPage();
        if (!m_title.isEmpty()) {
            m_p.setFont(m_titleFont);
            m_p.setPen(Qt::black);
            m_p.drawText(QRectF(0, 0, m_width, m_headerH), Qt::AlignHCenter | Qt::AlignVCenter, m_title);
        }
        // The cursor restarts below the header band, which is zero tall without a title.
        m_y = m_headerH;
    }

    void endPage() {
        m_p.setFont(m_footFont);
        m_p.setPen(Qt::black);
        // Draws the author line at the right of the footer band, with the login's user name.
        m_p.drawText(QRectF(0, m_bottom, m_width, m_footerH), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("制表：") + sysInfo().UserName);
    }

    void roomForRow() {
        // When the next row would run into the footer band, the page is finished and a new one
        // begins with the title row repeated.
        if (m_y + m_rowH <= m_bottom) return;
        endPage();
        startPage();
        titleRow();
    }

    void paragraph(const QString& text) {
        if (text.isEmpty()) return;
        m_p.setFont(m_cellFont);
        m_p.setPen(Qt::black);
        // Measures the wrapped height at full page width against a practically unbounded box.
        QRectF need = m_p.boundingRect(QRectF(0, 0, m_width, 1e6), Qt::TextWordWrap, text);
        // A page break happens only when the text does not fit and the cursor is below the top of
        // the page. A text taller than a whole page is therefore drawn on its page once.
        if (m_y + need.height() > m_bottom && m_y > m_headerH) {
            endPage();
            startPage();
        }
        m_p.drawText(QRectF(0, m_y, m_width, need.height()), Qt::TextWordWrap, text);
        m_y += need.height() + 6;
    }

    void titleRow() {
        QStringList titles;
        // Titles are drawn bold and centred on a grey fill, cut with an ellipsis to the cell's
        // inner width.
        for (int c : m_cols) titles << m_grid->columnTitle(c);
        double x = 0;
        m_p.setFont(m_boldCellFont);
        for (int i = 0; i < m_cols.size(); ++i) {
            const QRectF cell(x, m_y, m_widths[i], m_rowH);
            m_p.fillRect(cell, QColor(230, 230, 230));
            m_p.setPen(QPen(Qt::black, 0.5));
            m_p.drawRect(cell);
            const QString t = QFontMetricsF(m_boldCellFont).elidedText(titles[i], Qt::ElideRight, cell.width() - 2 * kCellPad);
            m_p.drawText(cell.adjusted(kCellPad, 0, -kCellPad, 0), Qt::AlignCenter, t);
            x += m_widths[i];
        }
        m_y += m_rowH;
    }

    void tableRow(const QStringList& texts, bool footer) {
        const QFont& f = footer ? m_boldCellFont : m_cellFont;
        const QFontMetricsF fm(f);
        m_p.setFont(f);
        double x = 0;
        for (int i = 0; i < m_cols.size(); ++i) {
            const QRectF cell(x, m_y, m_widths[i], m_rowH);
            if (footer) m_p.fillRect(cell, QColor(245, 245, 235));
            m_p.setPen(QPen(Qt::black, 0.5));
            m_p.drawRect(cell);
            // texts.value(i) gives an empty string when fewer texts than columns are passed.
            // Number columns align right, others left.
            const QString t = fm.elidedText(texts.value(i), Qt::ElideRight, cell.width() - 2 * kCellPad);
            m_p.drawText(cell.adjusted(kCellPad, 0, -kCellPad, 0),
                         Qt::AlignVCenter | (m_numeric[i] ? Qt::AlignRight : Qt::AlignLeft), t);
            x += m_widths[i];
        }
        m_y += m_rowH;
    }

    const DataGrid* m_grid;
    QString m_title, m_before, m_after;
    QPrinter& m_printer;
    ProgressTask* m_progress;
    QPainter m_p;
    QFont m_titleFont, m_footFont, m_cellFont, m_boldCellFont;
    QVector<int> m_cols;
    QVector<double> m_widths;
    QVector<bool> m_numeric;
    double m_width = 0, m_height = 0, m_headerH = 0, m_footerH = 0, m_rowH = 0, m_bottom = 0, m_y = 0;
    int m_pages = 0;
};

// Turns whitespace-only text into an empty string so the writer skips it; other text is kept as
// written.
QString unlessBlank(const QString& s) { return s.trimmed().isEmpty() ? QString() : s; }

}  // namespace

bool renderGridPages(const DataGrid* grid, const QString& title, const QString& textBefore,
                     const QString& textAfter, QPrinter& printer, ProgressTask* progress) {
    // The title is also trimmed, while the texts before and after keep their outer whitespace.
    return GridPageWriter(grid, unlessBlank(title).trimmed(), unlessBlank(textBefore), unlessBlank(textAfter), printer,
                          progress)
        .run();
}

void PrintList(DataGrid* grid, const QString& title, const QString& textBefore, const QString& textAfter,
               bool printNow) {
    QWidget* parent = grid ? grid->window() : nullptr;
    if (!ui().hasPrinter()) {
        ui().messageBox(parent, QStringLiteral("请先安装打印机！"), QStringLiteral("提示"), MsgIcon::Warning, MbOk);
        return;
    }
    bool cancelled = false;
    // The second argument asks for a preview when printNow is false. The callback runs with the
    // chosen printer and records whether its progress was cancelled.
    const bool printed = ui().printDocument(title, !printNow, [&](QPrinter& printer) {
        ProgressTask progress(parent, QStringLiteral("正在打印……"), grid && grid->model() ? grid->model()->rowCount() : 0);
        const bool drawn = renderGridPages(grid, title, textBefore, textAfter, printer, &progress);
        // Read after rendering, so the caller can tell a cancel from a printer failure.
        cancelled = progress.cancelled();
        return drawn;
    });
    // A print that did not happen says so, unless the user stopped it.
    if (!printed && !cancelled)
        ui().messageBox(parent, QStringLiteral("打印失败：打印机无法打开！"), QStringLiteral("提示"), MsgIcon::Error, MbOk);
}

}  // namespace arap::client
