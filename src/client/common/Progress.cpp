#include "client/common/Progress.h"

#include "client/common/Ui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <limits>

namespace arap::client {

namespace {

class DialogProgress : public ProgressSink {
public:
    DialogProgress(QWidget* parent, const QString& label, int total, int minimumMs)
        : m_dialog(label, QStringLiteral("取消"), 0, qMax(1, total), parent), m_total(qMax(1, total)), m_minimumMs(minimumMs) {
        m_dialog.setWindowTitle(QStringLiteral("提示"));
        m_dialog.setWindowModality(Qt::WindowModal);  // the window below repaints but takes no clicks
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        // Shown by setProgress() itself once the work has run long enough, not by a timer that
        // needs the event loop.
        m_dialog.setMinimumDuration(std::numeric_limits<int>::max());
        m_dialog.reset();  // stops the dialog's own timer: when to show is decided here
        m_dialog.setLabelText(label);
        m_label = label;
        m_clock.start();
    }
    bool setProgress(int done) override {
        if (m_cancelled) return false;
        if (!m_dialog.isVisible() && m_clock.elapsed() >= m_minimumMs) {
            m_dialog.setValue(0);
            m_dialog.show();
        }
        if (m_dialog.isVisible()) {
            m_dialog.setValue(qBound(0, done, m_total));
            m_dialog.setLabelText(QStringLiteral("%1\n%2 / %3").arg(m_label).arg(done).arg(m_total));
            // Repaint the windows and take the cancel click, at most every 50 ms.
            if (!m_lastEvents.isValid() || m_lastEvents.elapsed() >= 50) {
                m_lastEvents.start();
                QCoreApplication::processEvents();
            }
            if (m_dialog.wasCanceled()) m_cancelled = true;
        }
        return !m_cancelled;
    }
    void close() override { m_dialog.hide(); }

private:
    QProgressDialog m_dialog;
    QString m_label;
    int m_total;
    int m_minimumMs;
    QElapsedTimer m_clock, m_lastEvents;
    bool m_cancelled = false;
};

}  // namespace

std::unique_ptr<ProgressSink> makeProgressDialog(QWidget* parent, const QString& label, int total, int minimumMs) {
    return std::make_unique<DialogProgress>(parent, label, total, minimumMs);
}

ProgressTask::ProgressTask(QWidget* parent, const QString& label, int total) : m_sink(ui().progress(parent, label, total)) {}

ProgressTask::~ProgressTask() { finish(); }

bool ProgressTask::step(int done) {
    if (m_cancelled) return false;
    if (m_sink && !m_sink->setProgress(done)) m_cancelled = true;
    return !m_cancelled;
}

void ProgressTask::finish() {
    if (m_sink) m_sink->close();
    m_sink.reset();
}

}  // namespace arap::client
