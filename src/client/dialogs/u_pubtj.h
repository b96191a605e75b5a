#pragma once
// The condition builder of the advanced query: up to seven condition rows (brackets, field,
// operator, value, connector) that the calling window turns into a where-text for its list.

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "client/data/Errors.h"

class QComboBox;
class QPushButton;
class QTableWidget;

namespace arap::client {

// One condition row: "(" or "", field caption, operator, value, ")" or "", "AND " or "OR  ".
struct ConditionRow {
    QString leftBracket;
    QString field;
    QString op;
    QString value;
    QString rightBracket;
    QString connector;
};

// What a window gives the composition: its list columns (title, column name), the expression of a
// column where it is not prefix + column name, and the expressions that compare numbers.
struct ConditionFields {
    QVector<QPair<QString, QString>> columns;  // list grid columns in order: title, column name
    QHash<QString, QString> expressions;       // column name (any case) -> field expression
    QString defaultPrefix;                     // put before other column names, e.g. "a."
    QStringList numericExpressions;            // expressions whose values are numbers, e.g. "a.MNY"

    // The expression of a column: its entry (names compared without regard to case) or prefix + name.
    QString expressionOf(const QString& column) const;
    bool isNumeric(const QString& expression) const;
};

// The composed condition: where (" AND ..." without its last connector, a single blank when no row
// counted) and the readable description in the same shape with the captions.
struct ComposedCondition {
    QString where;
    QString description;
};

// A condition row that cannot go into a statement (a value that is not a number where one is
// compared, an operator or bracket not offered by the builder). The windows treat it as any other
// failure of their advanced query.
class ConditionError : public AppError {
public:
    using AppError::AppError;
};

// Turns builder rows into the where-text. For each row in order and each column whose title equals
// the row's field caption, a row with field, operator and connector all non-empty adds
// left bracket + expression + " " + operator + " " + value + " " + right bracket + connector, where
// the value is an SQL text literal with its quotes doubled, or, for a numeric expression or the
// operator "is", written as it stands after being checked (a plain number; "null" or "not null").
// Raises ConditionError for a row that cannot be written safely.
ComposedCondition ComposeCondition(const QVector<ConditionRow>& rows, const ConditionFields& fields);

// What the value rules know about a field caption.
enum class ConditionFieldClass { Other, Numeric, YesNo, Flag, Department, Employee, Payment, Partner, Warehouse, Material };
// The class of a caption for value lists and checks, or (forLookup) for the double-click lookups,
// which also know "请购部门", "员工名称", "请购人", "付款方式", "物料" and "物料名称".
ConditionFieldClass FieldClassOf(const QString& caption, bool forLookup = false);

// One reference lookup the value editor asks for: the reference name, tree mode (kind on the type
// field) or list mode, the dialog title and the column whose value is taken. Tree lookups prepare
// their rows into CDS_Temp, list lookups into CDS_Public.
struct ReferenceRequest {
    QString refName;
    bool tree = false;
    int kind = 0;
    QString typeField;
    QString caption;
    QString valueColumn;
};
// Opens the lookup for a request; true with the chosen value when the user chose one.
using ReferenceLookup = std::function<bool(QWidget* parent, const ReferenceRequest& request, QString& value)>;
// The lookup new builders start with: the reference lookup dialog (Tfrm_GGCZ).
ReferenceLookup DefaultReferenceLookup();
void SetDefaultReferenceLookup(ReferenceLookup lookup);
// The lookup a field caption opens on double-click; false for fields without one.
bool ReferenceRequestFor(const QString& caption, ReferenceRequest& request);

// Condition builder dialog ("条件"): the 8 x 6 condition grid and its four in-place editors.
class Tw_pubtj : public QDialog {
    Q_OBJECT
public:
    explicit Tw_pubtj(QWidget* parent = nullptr);

    static constexpr int RowCount = 8;
    static constexpr int ColCount = 6;

    QTableWidget* StringGrid1;  // the condition grid; row 0 holds the titles
    QComboBox* ComboBox1;       // field chooser (column 1), items from the caller
    QComboBox* ComboBox2;       // operator chooser (column 2)
    QComboBox* ComboBox3;       // value editor (column 3), list filled by the dialog
    QComboBox* ComboBox4;       // connector chooser (column 5)
    QPushButton* BitBtn1;       // "确  定"
    QPushButton* BitBtn2;       // "取  消"

    // The lookup the value editor's double-click opens (starts as DefaultReferenceLookup()).
    ReferenceLookup Lookup;

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // Rows 1 to 7 as they stand.
    QVector<ConditionRow> Rows() const;
    // ComposeCondition over rows 1 to 7.
    ComposedCondition Compose(const ConditionFields& fields) const { return ComposeCondition(Rows(), fields); }

    // Handlers, named after the component and event they serve.
    void FormShow();                          // fills the rows with their starting values
    void StringGrid1SelectCell(int col, int row);  // places the column's editor over the cell
    void StringGrid1Click(int col, int row);       // toggles brackets; loads the editor
    void ComboBox1Exit();                     // fills the value list for the chosen field
    bool ComboBox2Exit();                     // false when a numeric field was given "like"
    bool ComboBox3Exit();                     // false when the value was refused
    void ComboBox3Enter();                    // Enter in the value editor
    void ComboBox3DblClick();                 // the field's reference lookup
    void BitBtn1Click();                      // OK, once the value editor accepts its value

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* editorOf(int col) const;
    int columnOf(const QComboBox* editor) const;
    void placeEditor(QComboBox* editor, int col, int row);
    void loadEditor(QComboBox* editor, const QString& text);
    void editorChanged(QComboBox* editor, const QString& text);
    void fillValueList(const QStringList& items);
    void refuseLike(int row);
    // The row an editor was last placed on (the grid's current row before that).
    int rowOf(const QComboBox* editor) const;

    bool m_loading = false;
    bool m_inExit = false;
    bool m_refused = false;  // the last leave of an editor was refused
};

}  // namespace arap::client
