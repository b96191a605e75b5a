#pragma once
// The login context: what the host told the library at the last entry-point call.

#include <QString>

namespace arap::client {

// The host's login values, stored trimmed by the entry point before the window is shown.
struct SystemInfomation {
    QString CorpKey;       // company key (pk_corp)
    QString AccountId;     // set of books, written to the operation log
    QString Reserved5;     // accepted and stored; read by nothing
    QString UserCode;      // operator code
    QString UserName;      // operator's display name
    QString MachineName;   // workstation name from the host
    QString Reserved9;
    QString ProductKey;    // pk_product, for help function names
    QString SyncTarget;    // data-exchange target; empty: no data files
    QString HeadCorpKey;   // head office of a chain
    QString RightList;     // "&code&code..." or exactly "WQMH"
    qint32 TreeColor = 0;      // RGB colour of trees and list boxes
    qint32 TreeFontColor = 0;  // RGB font colour of the lookup tree
    bool LocalDept = false;    // departments (and their types) kept per company
    bool LocalEmp = false;     // employees (and their types) kept per company
    qint32 Reserved17 = 0;
    QString ProductCode;   // "QRDL_MKVPRS" selects the second family of right codes
    QString Reserved19;
    QString Reserved20;
    qint32 Reserved22 = 0;
    QString HtmlHelpFile;  // compiled help file, relative to the host program's folder
};

// The process-wide values every window reads; they outlive the call that set them.
struct LoginContext {
    SystemInfomation info;
    int MoneyDecimals = 2;   // every entry point sets 2
    int QtyDecimals = 0;
    int PriceDecimals = 0;
    bool IsChainCorp = false;  // set by each window when shown
    QString LastServerError;   // the error text of the last server call
};

LoginContext& loginContext();
inline SystemInfomation& sysInfo() { return loginContext().info; }

// Trims blanks and control characters at both ends, as every stored login text is.
QString trimLoginText(const QString& s);

}  // namespace arap::client
