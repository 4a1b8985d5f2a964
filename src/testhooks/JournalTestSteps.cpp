/*
 * Answers the journal reader's windows for a test and reports what they show after a read. The
 * constructor registers and takes four settings and registers no commands, since it never starts
 * the script; the script is used for its settings and its Report. A 20 ms poll answers the modal
 * box or read wizard that is up. The progress state's position changes press Cancel once.
 * ReadLogsDone leads to report, which may export once and schedule the close. The object is a
 * child of the main window, and the script is a child of this object.
 */
#include "JournalTestSteps.h"

#include "Prompts.h"
#include "TMultiCell.h"
#include "TMultiGrid.h"
#include "TestScript.h"
#include "Winspinedit.h"
#include "untMain.h"
#include "untMsgsList.h"
#include "untProgress.h"
#include "untReadWizard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace nodilog {

TJournalTestSteps::TJournalTestSteps(const QString& script, TfrmMain* main, TfrmProgress* progress,
                                     std::FILE* out)
    : QObject(main), m_script(new TTestScript(script, out, this)), m_main(main),
      m_progress(progress)
{
    m_script->AddSetting(QStringLiteral("count"), [this](const TTestStep& step) {
        // A count that is not a number parses as 0 and a negative one is clamped to 0, so both
        // cancel the wizard. The setting never fails.
        m_count = std::max(step.Text.trimmed().toInt(), 0);
        return true;
    });
    m_script->AddSetting(QStringLiteral("cancel"), [this](const TTestStep& step) {
        bool number = true;
        // Empty text gives 0, which is the first step. Text that is not a number fails the
        // setting.
        m_cancelAt = step.Text.isEmpty() ? 0 : step.Text.toInt(&number);
        return number;
    });
    m_script->AddSetting(QStringLiteral("export"), [this](const TTestStep& step) {
        m_export = step.Text.trimmed();
        return true;
    });
    m_script->AddSetting(QStringLiteral("close"), [this](const TTestStep&) {
        m_close = true;
        return true;
    });
    m_script->TakeSettings();

    // Modal windows run their own loops, in which the timer still fires.
    m_poll.setInterval(20);
    connect(&m_poll, &QTimer::timeout, this, &TJournalTestSteps::answerModal);
    m_poll.start();
    // Without a progress window, the "cancel" setting has no effect.
    if (progress)
        connect(&progress->State(), &TJournalProgressState::PositionChanged, this,
                &TJournalTestSteps::onStep);
    // Each finished read reports, not just the first, but the export and close happen only once.
    connect(main, &TfrmMain::ReadLogsDone, this, &TJournalTestSteps::report);
}

void TJournalTestSteps::answerModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A box is reported and closed with its OK button. A box without OK is rejected instead.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        m_script->Report({QStringLiteral("box"), box->text()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    } else if (auto* wizard = qobject_cast<TfrmReadWizard*>(modal)) {
        // A count above 0 is put into the wizard's count editor and confirmed, and a count of 0
        // cancels the read.
        if (m_count > 0) {
            wizard->wseCount()->SetValue(m_count);
            wizard->btnOk()->click();
        } else {
            wizard->btnCancel()->click();
        }
    }
}

void TJournalTestSteps::onStep()
{
    // Presses once per run, not at all when no step was set, and not once the progress window is
    // gone.
    if (m_cancelled || m_cancelAt < 0 || !m_progress)
        return;
    const TJournalProgressState& state = m_progress->State();
    // Only during a running journal read. With step 2, positions 0 and 1 pass and position 2
    // presses Cancel.
    if (state.Running() && state.Operation() == TJournalProgressState::opReadLogs &&
        state.Position() >= m_cancelAt) {
        m_cancelled = true;
        m_progress->btnCancel()->click();
    }
}

void TJournalTestSteps::exportShown()
{
    // The save dialog is answered from the script for this one command; its boxes are reported.
    ScriptedPrompts answers;
    // A separate answer service with one save answer, swapped in for this Save only and restored
    // afterwards, so the script's other prompts are unaffected.
    answers.saveAnswers.push_back(m_export);
    Prompts* shown = &Prompts::instance();
    Prompts::setInstance(&answers);
    // The callback reports the written file and returns true. It is cleared after the Save, so
    // later saves go back to the window's own handling.
    m_main->SetOpenExported([this](const QString& file) {
        m_script->Report({QStringLiteral("exported"), file});
        return true;
    });
    auto* save = m_main->findChild<QAction*>(QStringLiteral("mnuMain_Save"));
    if (save && save->isEnabled())
        save->trigger();
    else
        m_script->Report({QStringLiteral("box"), QStringLiteral("no Save command")});
    m_main->SetOpenExported({});
    Prompts::setInstance(shown);
    // The records are read after trigger returns, so only prompts shown during it are reported.
    // The save dialog's own record is left out.
    for (const ScriptedPrompts::Record& r : answers.records)
        if (r.kind != QLatin1String("save"))
            m_script->Report({QStringLiteral("box"), r.text});
}

void TJournalTestSteps::report(bool ok)
{
    // The main window is held by a QPointer, so this is null once it has been destroyed.
    if (!m_main)
        return;
    m_script->Report({QStringLiteral("caption"), m_main->windowTitle()});
    m_script->Report(
        {QStringLiteral("result"), ok ? QStringLiteral("true") : QStringLiteral("false")});
    if (TMsgsList* messages = m_main->Messages())
        for (int i = 0; i < messages->Count(); ++i) {
            const TEditorMsg* m = messages->GetMessage(i);
            m_script->Report({QStringLiteral("message"), QString::number(m->Kind), m->MessageText});
        }
    // A grid that cannot be found is skipped. Row 0 of each grid is not reported.
    for (const char* name : {"mgdFireLog", "mgdMainLog", "mgdCommonLog"}) {
        const auto* grid = m_main->findChild<TMultiGrid*>(QLatin1String(name));
        if (!grid)
            continue;
        for (int r = 1; r < grid->RowCount(); ++r) {
            QStringList fields{QStringLiteral("row"), QLatin1String(name)};
            for (int c = 0; c < grid->ColCount(); ++c)
                fields << grid->GetCells(c, r)->Text();
            m_script->Report(fields);
        }
    }
    // m_exported is set before the export runs, so a later read does not export again.
    if (!m_export.isEmpty() && !m_exported) {
        m_exported = true;
        exportShown();
    }
    m_script->Report({QStringLiteral("done")});
    // The close is deferred until after "done", and the captured pointer is checked again in case
    // the window is gone by then.
    if (m_close)
        QTimer::singleShot(0, m_main, [main = m_main] {
            if (main)
                main->close();
        });
}

} // namespace nodilog
