#pragma once
// One user action's writes as one server transaction that commits whole or not at all.
//
//   ServerTransaction t;            // BeginTrans
//   ExecSQL(...); ExecSQL(...);
//   t.commit();                     // CommitTrans; without it the destructor rolls back
//
// runInTransaction() wraps that pattern for a window's handler: it runs the statements, rolls back
// on any failure and reports the failure once, in one box. A rule broken inside the transaction
// (a quantity that another user has taken meanwhile, a voucher that has become locked) is thrown as
// TransactionRefusal and shown as its own message instead of the action's failure message.

#include "client/common/Ui.h"
#include "client/data/Errors.h"

#include <QString>
#include <functional>

namespace arap::client {

// A rule checked inside the transaction refused the action; the text is the message for the user.
class TransactionRefusal : public AppError {
public:
    using AppError::AppError;
};

// An open server transaction of the data module's connection: rolled back unless committed.
class ServerTransaction {
public:
    ServerTransaction();  // BeginTrans; a failure to begin raises like any server call
    ~ServerTransaction();  // RollbackTrans when not committed; a failing rollback is swallowed
    ServerTransaction(const ServerTransaction&) = delete;
    ServerTransaction& operator=(const ServerTransaction&) = delete;

    void commit();  // CommitTrans; raises when the server refuses (the destructor then rolls back)
    bool committed() const { return m_committed; }

private:
    bool m_committed = false;
};

// Runs `work` in one server transaction. Answers true when it committed. On failure everything is
// rolled back and one box is shown: a TransactionRefusal's text with the information icon, anything
// else `failureMessage` with `failureIcon` (the error icon unless told) over `parent`; both with the
// caption "提示".
bool runInTransaction(const std::function<void()>& work, const QString& failureMessage, QWidget* parent = nullptr,
                      MsgIcon failureIcon = MsgIcon::Error);

}  // namespace arap::client
