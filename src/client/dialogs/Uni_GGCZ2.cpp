/*
 * Extends the single-pick lookup so the user gathers several rows of a reference into an ordered
 * list of (name, code) pairs, then hands both back when confirming. A double-click on the grid, or
 * Enter in Edit1, toggles the current row in or out of the list. The column pair to read is looked
 * up by the window title through namedColumns, so toggling does nothing under any other title.
 * After each toggle showChosen rewrites the read-only Edit2. btnOKClick turns the list into the
 * names and codes strings before calling confirm.
 */
#include "client/dialogs/Uni_GGCZ2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace arap::client {

// The label and the box go into Panel1 and Panel1Layout, which the base constructor has already
// built by the time this body runs.
Tfrm_GGCZ2::Tfrm_GGCZ2(QWidget* parent) : Tfrm_GGCZ(parent) {
    setObjectName(QStringLiteral("frm_GGCZ2"));
    Label3 = new QLabel(QStringLiteral("已选条件："), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit2 = new QLineEdit(Panel1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    Edit2->setFocusPolicy(Qt::NoFocus);
    Panel1Layout->addWidget(Label3);
    Panel1Layout->addWidget(Edit2, 1);
}

QPair<QString, QString> Tfrm_GGCZ2::namedColumns(const QString& title) {
    static const QHash<QString, QPair<QString, QString>> columns = {
        {QStringLiteral("部门档案参照"), {QStringLiteral("deptname"), QStringLiteral("deptcode")}},
        {QStringLiteral("物料档案参照"), {QStringLiteral("itemname"), QStringLiteral("itemcode")}},
        {QStringLiteral("仓库档案参照"), {QStringLiteral("whsname"), QStringLiteral("whscode")}},
        {QStringLiteral("业务伙伴参照"), {QStringLiteral("vcname"), QStringLiteral("vccode")}},
        {QStringLiteral("操作员参照"), {QStringLiteral("caoname"), QStringLiteral("operatorid")}},
        {QStringLiteral("单据类型参照"), {QStringLiteral("billtypename"), QStringLiteral("pk_billtypecode")}},
        {QStringLiteral("物料分类参照"), {QStringLiteral("itemtypename"), QStringLiteral("itemtypecode")}},
        {QStringLiteral("员工档案参照"), {QStringLiteral("name"), QStringLiteral("code")}},
        {QStringLiteral("业务类型参照"), {QStringLiteral("bizname"), QStringLiteral("bizcode")}},
        {QStringLiteral("收银班次参照"), {QStringLiteral("clsname"), QStringLiteral("clscode")}},
        {QStringLiteral("项目类别参照"), {QStringLiteral("constypename"), QStringLiteral("constypecode")}},
    };
    // For a title not in the table, value() returns a default pair with both strings empty;
    // ToggleCurrentRow tests the first one for that.
    return columns.value(title);
}

QString Tfrm_GGCZ2::ConditionText() const { return Edit2->text(); }

QString Tfrm_GGCZ2::ConditionCodes() const {
    QString codes;
    // Every code is quoted and followed by a comma, so codes A1 and B2 give "'A1','B2',";
    // btnOKClick later takes off the trailing comma and the quotes.
    for (const auto& c : m_chosen) codes += QLatin1Char('\'') + c.second + QStringLiteral("',");
    return codes;
}

void Tfrm_GGCZ2::showChosen() {
    QString text;
    // The separator follows every name, the last one too, so btnOKClick has to chop it off.
    for (const auto& c : m_chosen) text += c.first + QStringLiteral("、");
    Edit2->setText(text);
}

void Tfrm_GGCZ2::ToggleCurrentRow() {
    ClientDataSet* ds = DataSet();
    const auto columns = namedColumns(windowTitle());
    // Nothing happens with no dataset, with an empty dataset, or under an unknown title.
    if (!ds || ds->isEmpty() || columns.first.isEmpty()) return;
    // Either column missing from the dataset also leaves the list unchanged, so asString is only
    // called on fields that exist.
    if (ds->fieldIndex(columns.first) < 0 || ds->fieldIndex(columns.second) < 0) return;
    const QPair<QString, QString> entry{ds->asString(columns.first), ds->asString(columns.second)};
    // Whole entries are compared, so a name inside another chosen name is never cut out of it.
    const int at = m_chosen.indexOf(entry);
    // Toggling the same row a second time removes it, so the list never holds an entry twice.
    if (at >= 0)
        m_chosen.remove(at);
    else
        m_chosen.append(entry);
    showChosen();
}

void Tfrm_GGCZ2::DBGridEh1DblClick() { ToggleCurrentRow(); }

// Enter first toggles and then confirms, so pressing Enter on a row that is already chosen removes
// it before the result is taken.
void Tfrm_GGCZ2::Edit1Enter() {
    ToggleCurrentRow();
    btnOKClick();
}

void Tfrm_GGCZ2::btnOKClick() {
    QString names = ConditionText();
    // For example, "A、B、" becomes "A、B".
    if (names.endsWith(QStringLiteral("、"))) names.chop(1);
    QString codes = ConditionCodes();
    if (codes.endsWith(QLatin1Char(','))) codes.chop(1);
    // All single quotes are removed, so "'A1','B2'" becomes "A1,B2".
    codes.remove(QLatin1Char('\''));
    m_names = names;
    m_codes = codes;
    confirm();
}

}  // namespace arap::client
