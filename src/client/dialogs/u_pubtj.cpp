/*
 * A condition builder. Each grid row from 1 up holds a left bracket, a field caption, an operator,
 * a value, a right bracket and a connector. These are edited through four combo boxes laid over
 * the current cell, and ComposeCondition turns the rows into a where fragment plus a readable
 * description. Leaving an editor, whether by focus-out, Enter or OK, runs its Exit check, which
 * may refuse and put the focus back. The flags m_loading, m_inExit and m_refused stop programmatic
 * changes and nested focus events from firing those checks again. FieldClassOf sorts captions into
 * classes that drive value lists, numeric checks and lookups.
 */
#include "client/dialogs/u_pubtj.h"

#include "client/common/Ui.h"
#include "client/common/uni_function.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "core/SqlText.h"

#include "client/dialogs/Uni_GGCZ.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace arap::client {

// ---- composition --------------------------------------------------------------------------

QString ConditionFields::expressionOf(const QString& column) const {
    // The search is linear and ignores letter case. A column with no entry falls back to
    // defaultPrefix + column, so prefix "a." and column "vbillcode" give "a.vbillcode".
    for (auto it = expressions.cbegin(); it != expressions.cend(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0) return it.value();
    return defaultPrefix + column;
}

bool ConditionFields::isNumeric(const QString& expression) const {
    // The whole expression is matched, so numericExpressions must hold expressions in the form
    // expressionOf produces them, not bare column names.
    return numericExpressions.contains(expression, Qt::CaseInsensitive);
}

namespace {

const QStringList& operators() {
    static const QStringList ops{QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral(">"),    QStringLiteral("<>"),
                                 QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("like"), QStringLiteral("is")};
    return ops;
}

// The operator as the statement gets it; only the builder's eight pass.
QString checkedOperator(const QString& op) {
    // Matching ignores case and surrounding spaces, and the canonical spelling is returned, so "
    // LIKE " becomes "like"; any other text throws and never reaches the statement.
    const QString t = op.trimmed();
    for (const QString& known : operators())
        if (known.compare(t, Qt::CaseInsensitive) == 0) return known;
    throw ConditionError(QStringLiteral("运算符“%1”无效").arg(op));
}

QString checkedBracket(const QString& text, QChar bracket) {
    const QString t = text.trimmed();
    // Empty or blank text, or the one expected bracket, passes; the original text is returned
    // untrimmed.
    if (t.isEmpty() || (t.size() == 1 && t.at(0) == bracket)) return text;
    throw ConditionError(QStringLiteral("括号“%1”无效").arg(text));
}

QString checkedConnector(const QString& text) {
    const QString t = text.trimmed();
    // The text is returned as given, trailing spaces included, so "AND " and "OR  " keep the four
    // characters that ComposeCondition chops.
    if (t.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0)
        return text;
    throw ConditionError(QStringLiteral("连接方式“%1”无效").arg(text));
}

// The value of an "is" test: only "null" and "not null" are tests of their own.
QString checkedNullTest(const QString& value) {
    // simplified() folds inner runs of spaces, so "not   null" is accepted and returned as "not
    // null".
    const QString t = value.simplified();
    if (t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("not null"), Qt::CaseInsensitive) == 0)
        return t;
    throw ConditionError(QStringLiteral("查询值“%1”应为 null 或 not null").arg(value));
}

}  // namespace

ComposedCondition ComposeCondition(const QVector<ConditionRow>& rows, const ConditionFields& fields) {
    // The fragment begins with " AND ", so it joins onto a statement that already has a condition.
    QString where = QStringLiteral(" AND ");
    QString description;
    for (const ConditionRow& row : rows) {
        // A row whose caption matches no entry in columns adds nothing; a caption listed twice
        // adds its row twice.
        for (const auto& column : fields.columns) {
            if (column.first != row.field) continue;
            // Rows without a field, an operator or a connector are skipped; an empty value is not
            // a reason to skip.
            if (row.field.isEmpty() || row.op.isEmpty() || row.connector.isEmpty()) continue;
            const QString expr = fields.expressionOf(column.second);
            const QString op = checkedOperator(row.op);
            QString value;
            // checkedOperator returns lower case, so an operator typed as "IS" also takes this
            // branch.
            if (op == QLatin1String("is")) {
                value = checkedNullTest(row.value);
            } else if (fields.isNumeric(expr)) {
                bool ok = false;
                value = sqlNumber(row.value, &ok);
                // A value that is not a number stops the whole composition with a ConditionError.
                if (!ok) throw ConditionError(QStringLiteral("查询值“%1”应该是数字").arg(row.value));
            } else {
                value = sqlQuote(row.value);
            }
            const QString open = checkedBracket(row.leftBracket, QLatin1Char('('));
            const QString close = checkedBracket(row.rightBracket, QLatin1Char(')'));
            const QString connector = checkedConnector(row.connector);
            where += open + expr + QLatin1Char(' ') + op + QLatin1Char(' ') + value + QLatin1Char(' ') + close + connector;
            description += row.leftBracket + row.field + QLatin1Char(' ') + row.op + QLatin1Char(' ') + row.value +
                           QLatin1Char(' ') + row.rightBracket + row.connector;
        }
    }
    where.chop(4);
    description.chop(4);
    return {where, description};
}

// ---- field classes and lookups ------------------------------------------------------------

ConditionFieldClass FieldClassOf(const QString& caption, bool forLookup) {
    // Captions are compared exactly, with letter case counted.
    auto in = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (caption == QString::fromUtf8(n)) return true;
        return false;
    };
    // The tests run in order and the first match wins; with forLookup set, extra captions join the
    // Department, Employee and Payment classes, and Material becomes possible.
    if (in({"价税合计", "付款金额", "税率%", "税额"})) return ConditionFieldClass::Numeric;
    if (in({"是否签字", "是否审核"})) return ConditionFieldClass::YesNo;
    if (in({"直拨入库", "红蓝标志", "分摊标志"})) return ConditionFieldClass::Flag;
    if (in({"部门名称", "部门", "出库部门"}) || (forLookup && in({"请购部门"}))) return ConditionFieldClass::Department;
    if (in({"业务员", "制单人", "签字人", "审核人", "经手人"}) || (forLookup && in({"员工名称", "请购人"})))
        return ConditionFieldClass::Employee;
    if (in({"付款方式名称"}) || (forLookup && in({"付款方式"}))) return ConditionFieldClass::Payment;
    if (in({"业务伙伴"})) return ConditionFieldClass::Partner;
    if (in({"仓库名称", "调出仓库", "调入仓库", "转入仓库名称", "出库仓库名称", "入库仓库名称"}))
        return ConditionFieldClass::Warehouse;
    if (forLookup && in({"物料", "物料名称"})) return ConditionFieldClass::Material;
    return ConditionFieldClass::Other;
}

namespace {
// Opens the reference lookup dialog for the request and takes the chosen row's value.
bool lookupWithGGCZ(QWidget* parent, const ReferenceRequest& request, QString& value) {
    // With no data module there is no lookup, and the value stays as it was.
    TDMMain* dm = DMMain();
    if (!dm) return false;
    // Tree requests fill CDS_Temp and list requests fill CDS_Public.
    ClientDataSet* target = request.tree ? dm->CDS_Temp : dm->CDS_Public;
    Tfrm_GGCZ dlg(parent);
    dlg.PrepareReference(request.refName, target);  // on failure the dialog shows what the target holds
    if (request.tree)
        dlg.SetupWithTree(target, false, request.typeField, request.kind, request.caption);
    else
        dlg.SetupList(target, false, request.caption);
    ui().execDialog(&dlg);
    // A cancelled lookup returns false and leaves value untouched.
    if (dlg.Cancelled) return false;
    value = dlg.SelectedValue(request.valueColumn);
    return true;
}

ReferenceLookup& defaultLookup() {
    // The current lookup lives in this static; each Tw_pubtj copies it at construction, so
    // SetDefaultReferenceLookup only affects dialogs built afterwards.
    static ReferenceLookup lookup = lookupWithGGCZ;
    return lookup;
}
}  // namespace

ReferenceLookup DefaultReferenceLookup() { return defaultLookup(); }
void SetDefaultReferenceLookup(ReferenceLookup lookup) { defaultLookup() = std::move(lookup); }

bool ReferenceRequestFor(const QString& caption, ReferenceRequest& request) {
    // Both helpers overwrite every field of request and return true.
    auto tree = [&](const char* ref, int kind, const char* typeField, const char* title, const char* column) {
        request = {QString::fromUtf8(ref), true, kind, QString::fromUtf8(typeField), QString::fromUtf8(title),
                   QString::fromUtf8(column)};
        return true;
    };
    auto list = [&](const char* ref, const char* title, const char* column) {
        request = {QString::fromUtf8(ref), false, 0, QString(), QString::fromUtf8(title), QString::fromUtf8(column)};
        return true;
    };
    // forLookup is true here, so captions such as 请购部门 and 物料 get lookups even though their value
    // lists do not.
    switch (FieldClassOf(caption, true)) {
    case ConditionFieldClass::Warehouse: return tree("仓库档案", 12000, "whstypecode", "仓库档案参照", "whsname");
    case ConditionFieldClass::Department: return tree("部门档案", 4, "depttypecode", "部门档案参照", "deptname");
    case ConditionFieldClass::Employee: return list("员工档案", "员工档案参照", "name");
    case ConditionFieldClass::Payment: return list("付款方式", "付款方式参照", "paymentname");
    case ConditionFieldClass::Material: return tree("物料档案", 11000, "itemtypecode", "物料档案参照", "itemname");
    case ConditionFieldClass::Partner: return tree("业务伙伴", 11001, "vctypecode", "业务伙伴参照", "vcname");
    // For any other class the request is left as it was and false tells the caller no lookup
    // exists.
    default: return false;
    }
}

// ---- the dialog -----------------------------------------------------------------------------

Tw_pubtj::Tw_pubtj(QWidget* parent) : QDialog(parent), Lookup(DefaultReferenceLookup()) {
    setObjectName(QStringLiteral("w_pubtj"));
    setWindowTitle(QStringLiteral("条件"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // An item is created in every cell, so Cells and SetCells always find one.
    StringGrid1 = new QTableWidget(RowCount, ColCount, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    const int widths[ColCount] = {43, 78, 57, 116, 43, 56};
    QFont cellFont(QStringLiteral("宋体"), 9);
    for (int c = 0; c < ColCount; ++c) StringGrid1->setColumnWidth(c, widths[c]);
    for (int r = 0; r < RowCount; ++r) {
        StringGrid1->setRowHeight(r, 20);
        for (int c = 0; c < ColCount; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            item->setFont(cellFont);
            item->setForeground(Qt::black);
            // Row 0 is only enabled, not selectable, so the title row cannot become the current
            // cell through selection.
            if (r == 0) {  // the fixed title row
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
            }
            StringGrid1->setItem(r, c, item);
        }
    }

    auto makeEditor = [this](const char* name, bool editable) {
        // The editors are children of the viewport, so the viewport-space rectangles from
        // visualRect place them straight over cells.
        auto* box = new QComboBox(StringGrid1->viewport());
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(editable);
        if (editable) box->setInsertPolicy(QComboBox::NoInsert);
        box->hide();
        // The filter sits on both the box and its line edit, so focus-out, Enter and double-click
        // reach eventFilter from either widget.
        box->installEventFilter(this);
        if (box->lineEdit()) box->lineEdit()->installEventFilter(this);
        connect(box, &QComboBox::currentTextChanged, this, [this, box](const QString& t) { editorChanged(box, t); });
        return box;
    };
    ComboBox1 = makeEditor("ComboBox1", false);
    ComboBox1->setMaxVisibleItems(30);
    ComboBox2 = makeEditor("ComboBox2", false);
    ComboBox2->addItems(operators());
    ComboBox3 = makeEditor("ComboBox3", true);
    ComboBox3->setToolTip(QStringLiteral("双击可调出参照窗口"));
    ComboBox4 = makeEditor("ComboBox4", false);
    // Each connector is four characters wide, matching the default "AND " of FormShow and the
    // chop(4) in ComposeCondition.
    ComboBox4->addItems({QStringLiteral("AND "), QStringLiteral("OR  ")});

    BitBtn1 = new QPushButton(QStringLiteral("确  定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取  消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // With auto-default off, Enter in the value box is not taken by QDialog; ComboBox3Enter checks
    // the value before it clicks OK itself.
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(bar);
    int gridWidth = 4;
    for (int w : widths) gridWidth += w;
    // The widths add up to 393, plus 4 gives 397, so the dialog is 421 wide and RowCount*20+70
    // high.
    resize(gridWidth + 24, RowCount * 20 + 70);

    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { guarded([&] { StringGrid1SelectCell(col, row); }); });
    connect(StringGrid1, &QTableWidget::cellClicked, this,
            [this](int row, int col) { guarded([&] { StringGrid1Click(col, row); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    // Cancel closes without running any check.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// The arguments are column then row, the reverse of QTableWidget::item.
QString Tw_pubtj::Cells(int col, int row) const {
    const QTableWidgetItem* item = StringGrid1->item(row, col);
    return item ? item->text() : QString();
}

void Tw_pubtj::SetCells(int col, int row, const QString& text) {
    if (QTableWidgetItem* item = StringGrid1->item(row, col)) item->setText(text);
}

QVector<ConditionRow> Tw_pubtj::Rows() const {
    QVector<ConditionRow> rows;
    // The title row is skipped; each row is read in grid column order.
    for (int r = 1; r < RowCount; ++r)
        rows.append({Cells(0, r), Cells(1, r), Cells(2, r), Cells(3, r), Cells(4, r), Cells(5, r)});
    return rows;
}

int Tw_pubtj::rowOf(const QComboBox* editor) const {
    bool ok = false;
    // placeEditor stores the row on the editor; before the first placement the grid's current row
    // is used instead.
    const int row = editor->property("row").toInt(&ok);
    return ok ? row : StringGrid1->currentRow();
}

QComboBox* Tw_pubtj::editorOf(int col) const {
    switch (col) {
    case 1: return ComboBox1;
    case 2: return ComboBox2;
    case 3: return ComboBox3;
    case 5: return ComboBox4;
    default: return nullptr;
    }
}

// Columns 0 and 4 have no editor; StringGrid1Click toggles their bracket instead.
int Tw_pubtj::columnOf(const QComboBox* editor) const {
    if (editor == ComboBox1) return 1;
    if (editor == ComboBox2) return 2;
    if (editor == ComboBox3) return 3;
    if (editor == ComboBox4) return 5;
    return -1;
}

void Tw_pubtj::loadEditor(QComboBox* editor, const QString& text) {
    // When findText finds nothing, index -1 empties the box and emits currentTextChanged; the flag
    // keeps that from overwriting the cell through editorChanged.
    m_loading = true;
    if (editor->isEditable()) {
        editor->setEditText(text);
    } else {
        editor->setCurrentIndex(editor->findText(text));
    }
    m_loading = false;
}

void Tw_pubtj::editorChanged(QComboBox* editor, const QString& text) {
    if (m_loading) return;
    const int row = rowOf(editor);
    // Nothing is ever written into the title row.
    if (row < 1) return;
    SetCells(columnOf(editor), row, text);
}

void Tw_pubtj::placeEditor(QComboBox* editor, int col, int row) {
    const QRect r = StringGrid1->visualRect(StringGrid1->model()->index(row, col));
    editor->setGeometry(r);
    // The row is stored on the editor, so the Exit checks still know their row after the current
    // cell has moved on.
    editor->setProperty("row", row);
    editor->show();
    editor->raise();
}

void Tw_pubtj::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Shown again by the window system (restored after being minimised): the user's rows stay.
    if (e->spontaneous()) return;
    guarded([this] { FormShow(); });
}

void Tw_pubtj::FormShow() {
    const char* titles[ColCount] = {"左括号", "条件", "运算符", "查询值", "右括号", "连接方式"};
    for (int c = 0; c < ColCount; ++c) SetCells(c, 0, QString::fromUtf8(titles[c]));
    // Every condition row goes back to the defaults: operator "=" and connector "AND ".
    for (int r = 1; r < RowCount; ++r) {
        SetCells(0, r, QString());
        SetCells(1, r, QString());
        SetCells(2, r, QStringLiteral("="));
        SetCells(3, r, QString());
        SetCells(4, r, QString());
        SetCells(5, r, QStringLiteral("AND "));
    }
    SetCells(1, 1, QStringLiteral("单据号"));
    SetCells(2, 1, QStringLiteral("like"));
    for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox4}) box->hide();
    // setCurrentCell emits currentCellChanged; the flag makes StringGrid1SelectCell ignore it, and
    // the value box is then placed by hand.
    m_loading = true;
    StringGrid1->setCurrentCell(1, 3);
    m_loading = false;
    placeEditor(ComboBox3, 3, 1);
    loadEditor(ComboBox3, QString());
    ComboBox3->setFocus(Qt::OtherFocusReason);
}

void Tw_pubtj::StringGrid1SelectCell(int col, int row) {
    if (m_loading || row < 1) return;
    // A click that left a refused value keeps the focus where the refusal put it.
    if (m_refused) {
        m_refused = false;
        return;
    }
    // ComboBox4 has no Exit handler, so it is hidden here once another column is selected.
    if (ComboBox4->isVisible() && col != 5) ComboBox4->hide();  // the connector has no leave rule
    QComboBox* editor = editorOf(col);
    // The bracket columns, 0 and 4, get no editor.
    if (!editor) return;
    placeEditor(editor, col, row);
    loadEditor(editor, Cells(col, row));
    editor->setFocus(Qt::OtherFocusReason);
}

void Tw_pubtj::StringGrid1Click(int col, int row) {
    if (row < 1) return;
    if (col == 0) {
        // Each click switches the cell between "(" and empty.
        SetCells(0, row, Cells(0, row).isEmpty() ? QStringLiteral("(") : QString());
    } else if (col == 4) {
        SetCells(4, row, Cells(4, row).isEmpty() ? QStringLiteral(")") : QString());
    } else if (QComboBox* editor = editorOf(col)) {
        // Clicking the cell that is already current emits no currentCellChanged, so the editor is
        // reloaded from the cell here.
        loadEditor(editor, Cells(col, row));
    }
}

void Tw_pubtj::fillValueList(const QStringList& items) {
    // The typed text is saved first and put back after refilling, so the value survives the new
    // list.
    const QString text = ComboBox3->currentText();
    m_loading = true;
    ComboBox3->clear();
    ComboBox3->addItems(items);
    ComboBox3->setEditText(text);
    m_loading = false;
}

void Tw_pubtj::ComboBox1Exit() {
    const QString field = ComboBox1->currentText();
    const QString corp = sqlQuote(sysInfo().CorpKey);
    QString sql;
    QStringList items;
    switch (FieldClassOf(field)) {
    case ConditionFieldClass::Flag: items = {QStringLiteral("Y"), QStringLiteral("N")}; break;
    case ConditionFieldClass::YesNo: items = {QStringLiteral("是"), QStringLiteral("否")}; break;
    case ConditionFieldClass::Department: sql = QStringLiteral("select deptname from bd_dept where pk_corp=") + corp; break;
    case ConditionFieldClass::Payment: sql = QStringLiteral("select paymentname from bd_payment where pk_corp=") + corp; break;
    case ConditionFieldClass::Employee: sql = QStringLiteral("select name from bd_employee where pk_corp=") + corp; break;
    case ConditionFieldClass::Partner: sql = QStringLiteral("select vcname from bd_vendorclient where pk_corp=") + corp; break;
    case ConditionFieldClass::Warehouse: sql = QStringLiteral("select whsname from bd_whs where pk_corp=") + corp; break;
    default: break;
    }
    // The fixed items, or an empty list, go in before the query, so a failed query leaves no stale
    // list from an earlier field.
    fillValueList(items);
    ComboBox1->hide();
    // Flag, yes/no and any other class need no query.
    if (sql.isEmpty()) return;
    TDMMain* dm = DMMain();
    if (!dm) throw ConnectionLost(QStringLiteral("没有连接到应用服务器"));
    ClientDataSet& ds = *dm->CDS_Public;
    OpenSQL(ds, sql);  // a failure leaves the list empty and reaches the exception handling
    // Only the first column of each record is taken.
    for (int row = 0; row < ds.recordCount(); ++row) items << ds.recordString(ds.recordAt(row), 0);
    fillValueList(items);
}

void Tw_pubtj::refuseLike(int row) {
    m_refused = true;
    ShowNotice(QStringLiteral("该字段不能使用 like 连接字符串进行查询！"));
    placeEditor(ComboBox2, 2, row);
    // The operator box is shrunk to 70 pixels wide.
    ComboBox2->resize(70, ComboBox2->height());
    loadEditor(ComboBox2, Cells(2, row));
    ComboBox3->hide();
    ComboBox2->setFocus(Qt::OtherFocusReason);
}

bool Tw_pubtj::ComboBox2Exit() {
    m_refused = false;
    const int row = rowOf(ComboBox2);
    const QString op = ComboBox2->currentText();
    // A numeric field refuses like, and the focus goes back to the operator box.
    if (FieldClassOf(Cells(1, row)) == ConditionFieldClass::Numeric && op == QLatin1String("like")) {
        refuseLike(row);
        return false;
    }
    // "is" offers only the two values that checkedNullTest later accepts.
    if (op == QLatin1String("is")) fillValueList({QStringLiteral("null"), QStringLiteral("not null")});
    ComboBox2->hide();
    return true;
}

bool Tw_pubtj::ComboBox3Exit() {
    m_refused = false;
    const int row = rowOf(ComboBox3);
    // An editor that is not over a condition row passes without checks.
    if (row < 1) return true;
    const ConditionFieldClass cls = FieldClassOf(Cells(1, row));
    // Yes/no values come only from the fixed list, so they skip the checks.
    if (cls == ConditionFieldClass::YesNo) return true;
    const QString op = Cells(2, row);
    if (cls == ConditionFieldClass::Numeric) {
        if (op == QLatin1String("like")) {
            refuseLike(row);
            return false;
        }
        bool ok = false;
        // Only the parse result matters; the cell keeps its text.
        sqlNumber(Cells(3, row), &ok);
        if (!ok) {
            m_refused = true;
            ShowNotice(QStringLiteral("该字段值应该是数字，请检查！"));
            ComboBox3->show();
            ComboBox3->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    const QString value = Cells(3, row);
    // A like value is wrapped, so "01" becomes "%01%"; a value that already starts with % stays as
    // typed, so "%01" is kept.
    if (op == QLatin1String("like") && !value.isEmpty() && !value.startsWith(QLatin1Char('%')))
        SetCells(3, row, QLatin1Char('%') + value + QLatin1Char('%'));
    ComboBox3->hide();
    return true;
}

void Tw_pubtj::ComboBox3Enter() {
    const int row = rowOf(ComboBox3);
    if (FieldClassOf(Cells(1, row)) != ConditionFieldClass::YesNo) {
        // m_inExit keeps the focus-out caused by a refusal notice from running ComboBox3Exit again
        // from eventFilter.
        m_inExit = true;
        const bool ok = ComboBox3Exit();
        m_inExit = false;
        if (!ok) return;
    }
    BitBtn1->setFocus(Qt::OtherFocusReason);
    // On success ComboBox3Exit hides the box, so BitBtn1Click does not check the value a second
    // time.
    BitBtn1->click();
}

void Tw_pubtj::ComboBox3DblClick() {
    const int row = rowOf(ComboBox3);
    if (row < 1) return;
    ReferenceRequest request;
    // Nothing happens for a caption with no reference, or when no lookup is set.
    if (!ReferenceRequestFor(Cells(1, row), request) || !Lookup) return;
    QString value;
    if (!Lookup(this, request, value)) return;
    // setEditText already writes the cell through editorChanged; SetCells also covers a box whose
    // text did not change.
    ComboBox3->setEditText(value);
    SetCells(3, row, value);
}

void Tw_pubtj::BitBtn1Click() {
    // The value editor is left for the button: its value must pass before the dialog closes.
    const int row = rowOf(ComboBox3);
    // The check runs only while the value box is shown over a condition row whose field is not
    // yes/no.
    if (ComboBox3->isVisible() && row >= 1 && FieldClassOf(Cells(1, row)) != ConditionFieldClass::YesNo) {
        m_inExit = true;
        const bool ok = ComboBox3Exit();
        m_inExit = false;
        if (!ok) return;
    }
    accept();
}

bool Tw_pubtj::eventFilter(QObject* watched, QEvent* event) {
    const bool inValueEditor = watched == ComboBox3 || watched == ComboBox3->lineEdit();
    switch (event->type()) {
    case QEvent::FocusOut: {
        auto* fe = static_cast<QFocusEvent*>(event);
        // Losing focus to a popup list or to another window does not count as leaving the editor.
        if (fe->reason() == Qt::PopupFocusReason || fe->reason() == Qt::ActiveWindowFocusReason) break;
        // This guards against re-entry: a focus change caused by an Exit check or by loading is
        // ignored.
        if (m_inExit || m_loading) break;
        // The buttons run their own checks (OK) or need none (Cancel).
        QWidget* next = QApplication::focusWidget();
        // Moving to OK or Cancel does not count as leaving either.
        if (next == BitBtn1 || next == BitBtn2) break;
        auto* box = qobject_cast<QComboBox*>(watched);
        // A focus-out from the value box's line edit is treated as one from the box itself.
        if (!box && watched == ComboBox3->lineEdit()) box = ComboBox3;
        // Editors that are hidden have already been left, so they are ignored.
        if (!box || !box->isVisible()) break;
        // Focus moving between the combo box and its own line edit is no leaving.
        if (next && (next == box || box->isAncestorOf(next))) break;
        m_inExit = true;
        // ComboBox4 has no check, so leaving it runs nothing.
        if (box == ComboBox1) guarded([this] { ComboBox1Exit(); });
        else if (box == ComboBox2) guarded([this] { ComboBox2Exit(); });
        else if (box == ComboBox3) guarded([this] { ComboBox3Exit(); });
        m_inExit = false;
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (inValueEditor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            guarded([this] { ComboBox3Enter(); });
            // The key is consumed, so the combo box does not also act on Enter.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        // A double-click in the value box opens the reference lookup for the row's field.
        if (inValueEditor) {
            guarded([this] { ComboBox3DblClick(); });
            return true;
        }
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace arap::client
