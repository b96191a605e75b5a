#pragma once
// The pieces the aging and statement windows are built from alike: the tool bar of commands (each
// a QAction with its button, Commands.h), date boxes and the read-only columns of their grids.

#include "client/aging/AgingReport.h"
#include "client/common/Commands.h"

#include <QKeySequence>
#include <QString>

#include <functional>
#include <initializer_list>

class QAction;
class QDateEdit;
class QFrame;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace arap::client {

class DataGrid;

// The fields of the five bucket columns, in bucket order.
inline const char* const kBucketFields[kBucketCount] = {"b0", "b1", "b2", "b3", "b4"};

// One command of a tool bar: its action and button members, names, caption, key and handler.
struct BarCommand {
    QAction*& action;
    QToolButton*& button;
    const char* actionName;  // "actQuery"
    const char* buttonName;  // "tbQuery"
    QString text;
    QKeySequence key;  // run through `keys` (always, as help and exit are); empty for none
    std::function<void()> handler;  // none for a button that only drops its menu down
};

// A tool bar named "ToolBar1" at the top of `root` with the commands' buttons in order (they take
// the focus like any button); the keyed ones are added to `keys`.
QFrame* buildCommandBar(QWidget* window, QVBoxLayout* root, CommandKeys& keys, std::initializer_list<BarCommand> commands);

// A text-only flat button of a query panel ("...", "清除条件").
QToolButton* panelButton(QWidget* parent, const char* name, const QString& text);

// The picture amounts are shown with (MoneyDecimals).
QString reportMoneyPicture();

// A read-only column of a report grid; an amount column is shown with the money picture (and
// summed in the footer with `sumAmounts`), any other column fitted to its text. Its index.
int addReportColumn(DataGrid* grid, const char* field, const QString& title, int width, bool amount,
                    bool sumAmounts = false);

}  // namespace arap::client
