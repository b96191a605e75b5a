#pragma once
// Progress of long work done on the user-interface thread (batch audit, export, list printing).
// Work that ends within about half a second shows nothing; longer work shows a window-modal
// progress dialog with its label, a count and a "取消" button, and the windows repaint while it
// runs. Cancelling is a request the work honours between two of its steps, never inside one:
//
//   ProgressTask p(this, QStringLiteral("正在批量审核单据…"), keys.size());
//   for (int i = 0; i < keys.size(); ++i) {
//       if (!p.step(i)) break;          // the user cancelled: stop before the next voucher
//       auditOne(keys[i]);
//   }
//   p.finish();
//
// The dialog itself comes from the UI seam (Ui::progress), so a test driver can cancel it.

#include <QString>
#include <memory>

class QWidget;

namespace arap::client {

// What the seam hands out: one progress display for one piece of work.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // `done` of the total steps are finished; answers false once the user has asked to stop.
    virtual bool setProgress(int done) = 0;
    // The work is over (finished or stopped): the display goes away.
    virtual void close() = 0;
};

// The production display: a QProgressDialog shown after `minimumMs` milliseconds.
std::unique_ptr<ProgressSink> makeProgressDialog(QWidget* parent, const QString& label, int total, int minimumMs = 500);

class ProgressTask {
public:
    ProgressTask(QWidget* parent, const QString& label, int total);
    ~ProgressTask();
    ProgressTask(const ProgressTask&) = delete;
    ProgressTask& operator=(const ProgressTask&) = delete;

    // Reports `done` finished steps; answers false when the user asked to stop (the caller stops
    // before its next step). Once cancelled it stays cancelled.
    bool step(int done);
    bool cancelled() const { return m_cancelled; }
    void finish();

private:
    std::unique_ptr<ProgressSink> m_sink;
    bool m_cancelled = false;
};

}  // namespace arap::client
