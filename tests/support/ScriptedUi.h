#pragma once
// The scripted UI driver for window tests: records every box and beep, answers from a script,
// and runs the test's handler on each live dialog instead of a nested event loop.

#include "client/common/Progress.h"
#include "client/common/Ui.h"

#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QQueue>
#include <QTemporaryDir>

namespace arap::testing {

class ScriptedUi : public client::Ui {
public:
    struct Box {
        QString caption, text;
        client::MsgIcon icon;
        int buttons;
        int answer;
    };
    struct Printed {
        QString documentName;
        bool preview;
        QString pdfPath;
    };
    using DialogHandler = std::function<int(QDialog*)>;

    ScriptedUi() { client::setUi(this); }
    ~ScriptedUi() override { client::setUi(nullptr); }

    // Answers for the next message boxes, in order; without one, a box answers Yes/OK.
    void answer(int button) { m_answers.enqueue(button); }
    // Handlers for the next dialogs, in order; without one, a dialog is rejected.
    void onDialog(DialogHandler h) { m_dialogs.enqueue(std::move(h)); }
    // Answers for the next save-file dialogs: the path (empty: cancelled) and the filter chosen.
    void answerSaveFile(const QString& path, const QString& filter = QString()) { m_files.enqueue({path, filter}); }

    QVector<Box> boxes;
    int beeps = 0;
    int dialogsShown = 0;
    bool printerInstalled = true;
    QVector<Printed> printed;
    QStringList unansweredDialogs;  // class names of dialogs shown with no handler queued

    const Box* lastBox() const { return boxes.isEmpty() ? nullptr : &boxes.last(); }
    QStringList texts() const {
        QStringList t;
        for (const Box& b : boxes) t << b.text;
        return t;
    }
    void clear() {
        boxes.clear();
        beeps = 0;
        printed.clear();
        progresses.clear();
    }

    int messageBox(QWidget*, const QString& text, const QString& caption, client::MsgIcon icon, int buttons) override {
        int a = m_answers.isEmpty() ? 0 : m_answers.dequeue();
        if (a == 0) a = (buttons & client::MbYes) ? client::MbYes : client::MbOk;
        boxes.append({caption, text, icon, buttons, a});
        return a;
    }
    int execDialog(QDialog* dialog) override {
        ++dialogsShown;
        if (m_dialogs.isEmpty()) {
            unansweredDialogs << QString::fromLatin1(dialog->metaObject()->className());
            return QDialog::Rejected;
        }
        DialogHandler h = m_dialogs.dequeue();
        dialog->show();
        const int r = h(dialog);
        dialog->hide();
        return r;
    }
    void beep() override { ++beeps; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, QString* selectedFilter) override {
        if (m_files.isEmpty()) return QString();
        auto f = m_files.dequeue();
        if (selectedFilter) *selectedFilter = f.second;
        return f.first;
    }
    bool hasPrinter() override { return printerInstalled; }
    bool printDocument(const QString& documentName, bool preview, const client::PrintRender& render) override {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = m_out.filePath(QStringLiteral("print-%1.pdf").arg(printed.size() + 1));
        printer.setOutputFileName(path);
        printer.setDocName(documentName);
        if (!render(printer)) return false;
        printed.append({documentName, preview, path});
        return true;
    }

    // Progress displays of long work: each one's label and the steps it was told of. A display
    // answers "cancel" once `cancelProgressAfter` steps are done (-1: never).
    struct Progressed {
        QString label;
        int total = 0;
        QVector<int> steps;
        bool closed = false;
    };
    QVector<Progressed> progresses;
    int cancelProgressAfter = -1;
    std::unique_ptr<client::ProgressSink> progress(QWidget*, const QString& label, int total) override {
        progresses.append({label, total, {}, false});
        class Sink : public client::ProgressSink {
        public:
            Sink(ScriptedUi& ui, int index) : m_ui(ui), m_index(index) {}
            bool setProgress(int done) override {
                m_ui.progresses[m_index].steps.append(done);
                return m_ui.cancelProgressAfter < 0 || done < m_ui.cancelProgressAfter;
            }
            void close() override { m_ui.progresses[m_index].closed = true; }

        private:
            ScriptedUi& m_ui;
            int m_index;
        };
        return std::make_unique<Sink>(*this, int(progresses.size() - 1));
    }

private:
    QQueue<int> m_answers;
    QQueue<DialogHandler> m_dialogs;
    QQueue<QPair<QString, QString>> m_files;
    QTemporaryDir m_out;
};

}  // namespace arap::testing
