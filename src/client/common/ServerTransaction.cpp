/*
 * Wraps the data module connection's BeginTrans, CommitTrans and RollbackTrans in a scoped object
 * whose destructor rolls back unless commit() ran. runInTransaction runs a callback inside one
 * such object and turns a TransactionRefusal or another std::exception into one message box.
 */
#include "client/common/ServerTransaction.h"

#include "client/common/Ui.h"
#include "client/common/uni_function.h"
#include "client/data/UnitDM.h"

namespace arap::client {

ServerTransaction::ServerTransaction() { DMMain()->SC_Client->BeginTrans(); }

ServerTransaction::~ServerTransaction() {
    if (m_committed) return;
    try {
        // DMMain() is checked here, unlike in the constructor, because the destructor may run
        // while an exception unwinds; an exception escaping a destructor would call
        // std::terminate.
        if (TDMMain* dm = DMMain()) dm->SC_Client->RollbackTrans();
    } catch (...) {
        // a connection that is gone has rolled back on the server already
    }
}

void ServerTransaction::commit() {
    DMMain()->SC_Client->CommitTrans();
    m_committed = true;
}

bool runInTransaction(const std::function<void()>& work, const QString& failureMessage, QWidget* parent,
                      MsgIcon failureIcon) {
    QString refusal;
    bool failed = false;
    try {
        ServerTransaction t;
        work();
        t.commit();
    } catch (const TransactionRefusal& r) {
        refusal = r.message();
    } catch (const std::exception&) {
        failed = true;
    }
    if (!refusal.isEmpty()) {
        ShowInfo(refusal, QStringLiteral("提示"));
        return false;
    }
    if (failed) {
        ui().messageBox(parent, failureMessage, QStringLiteral("提示"), failureIcon, MbOk);
        return false;
    }
    return true;
}

}  // namespace arap::client
