#pragma once
// The multi-select lookup: the user collects several entries of a reference by double-click or
// Enter, and the dialog hands back their names and codes as two lists.
//
//   Tfrm_GGCZ2 dlg;
//   dlg.PrepareReference("仓库档案", &cds);
//   dlg.SetupWithTree(&cds, false, "whstypecode", 12000, "仓库档案参照");
//   ui().execDialog(&dlg);
//   if (dlg.Chosen()) { names = dlg.ChosenNames(); codes = dlg.ChosenCodes(); }

#include "client/dialogs/Uni_GGCZ.h"

#include <QPair>
#include <QVector>

class QLineEdit;
class QLabel;

namespace arap::client {

// Lookup dialog that collects several entries and answers their names and codes.
class Tfrm_GGCZ2 : public Tfrm_GGCZ {
    Q_OBJECT
public:
    explicit Tfrm_GGCZ2(QWidget* parent = nullptr);

    // The name and code columns of a dialog title ("部门档案参照" -> deptname, deptcode); both
    // empty for a title the dialog does not know.
    static QPair<QString, QString> namedColumns(const QString& title);

    // Whether the user confirmed with rows in the list.
    bool Chosen() const { return Confirmed && !Cancelled; }
    // After "确定": the chosen names joined by "、", and the chosen codes joined by ",".
    QString ChosenNames() const { return m_names; }
    QString ChosenCodes() const { return m_codes; }

    // The "已选条件：" text (each name followed by "、") and the codes kept beside it (each
    // "'code',"), as they stand while the dialog is open.
    QString ConditionText() const;
    QString ConditionCodes() const;

    // Adds the current row to the chosen entries, or takes it out when it is there already.
    void ToggleCurrentRow();

protected:
    void btnOKClick() override;
    void DBGridEh1DblClick() override;
    void Edit1Enter() override;

private:
    void showChosen();

    QLabel* Label3 = nullptr;     // "已选条件："
    QLineEdit* Edit2 = nullptr;   // the chosen names, read-only
    QVector<QPair<QString, QString>> m_chosen;  // (name, code) in the order chosen
    QString m_names;
    QString m_codes;
};

}  // namespace arap::client
