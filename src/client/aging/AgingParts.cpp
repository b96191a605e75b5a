/*
 * Builds the widgets the aging and statement windows share: a tool bar whose commands each get a
 * QAction and a button written back into the caller's members, flat text buttons for query panels,
 * and read-only report columns that show amounts with the money picture. A window must call
 * buildCommandBar before it touches any of the action or button members it names, because this
 * call is what fills them.
 */
#include "client/aging/AgingParts.h"

#include "client/common/DataGrid.h"
#include "client/common/uni_function.h"

#include <QAction>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace arap::client {

QFrame* buildCommandBar(QWidget* window, QVBoxLayout* root, CommandKeys& keys, std::initializer_list<BarCommand> commands) {
    auto* toolBar = new QFrame(window);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    auto* bar = new QHBoxLayout(toolBar);
    bar->setContentsMargins(4, 2, 4, 2);
    for (const BarCommand& c : commands) {
        // The keys reach the window only when no box took them: the window runs them itself.
        c.action = newCommand(window, c.actionName, c.text, c.key, Qt::WidgetShortcut, c.handler);
        // The BarCommand is const here, but its members are references, so these writes fill the
        // window's own action and button fields.
        c.button = commandButton(toolBar, c.action, c.buttonName, true);
        bar->addWidget(c.button);
        // A command with an empty key stays out of keys, so it runs only from its button.
        if (!c.key.isEmpty()) keys.add(c.action, true);
    }
    bar->addStretch();
    root->addWidget(toolBar);
    return toolBar;
}

QToolButton* panelButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

QString reportMoneyPicture() {
    QString fmt = QStringLiteral("0.00");
    // The starting picture "0.00" is what comes back if DecimalFormat leaves fmt as it is.
    DecimalFormat(2, fmt);
    return fmt;
}

int addReportColumn(DataGrid* grid, const char* field, const QString& title, int width, bool amount, bool sumAmounts) {
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.title = title;
    c.width = width;
    c.readOnly = true;
    // Text columns fit their contents, while amount columns keep the given width and take the
    // money picture instead.
    c.fitText = !amount;
    if (amount) {
        c.displayFormat = reportMoneyPicture();
        if (sumAmounts) c.footer = FooterKind::Sum;
    }
    return grid->addColumn(c);
}

}  // namespace arap::client
