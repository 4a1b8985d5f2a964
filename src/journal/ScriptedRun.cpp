/*
 * Drives the main window from a script. The constructor parses the items and starts a 20 ms poll
 * that answers whichever modal window is open. A hook on the progress position presses Cancel at
 * the asked step. The main window's ReadLogsDone signal triggers the report, written to m_out as
 * one tab-separated line per record and flushed at once. The export runs only at the first report;
 * later reads are reported without it.
 */
#include "ScriptedRun.h"

#include "Prompts.h"
#include "TMultiCell.h"
#include "TMultiGrid.h"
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

namespace nodilog {

TScriptedRun::TScriptedRun(const QString& script, TfrmMain* main, TfrmProgress* progress,
                           std::FILE* out)
    : QObject(main), m_main(main), m_progress(progress), m_out(out)
{
    // Each item splits at its first '=' and the value keeps any later '=', so an export path may
    // contain one. Unknown keys are ignored, and a count that is not a number parses as 0 and so
    // cancels the wizard.
    for (const QString& item : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = item.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("count"))
            m_count = value == QLatin1String("cancel") ? 0 : value.toInt();
        else if (key == QLatin1String("cancel-at"))
            m_cancelAt = value.toInt();
        else if (key == QLatin1String("export"))
            m_export = value;
        else if (key == QLatin1String("close"))
            m_close = true;
    }
    // Modal windows run their own loops, in which the timer still fires.
    m_poll.setInterval(20);
    connect(&m_poll, &QTimer::timeout, this, &TScriptedRun::answerModal);
    m_poll.start();
    if (progress)
        connect(&progress->State(), &TJournalProgressState::PositionChanged, this,
                &TScriptedRun::onStep);
    connect(main, &TfrmMain::ReadLogsDone, this, &TScriptedRun::report);
}

void TScriptedRun::answerModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        line({QStringLiteral("box"), box->text()});
        // A box without an OK button is closed through reject instead.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    } else if (auto* wizard = qobject_cast<TfrmReadWizard*>(modal)) {
        // Only a positive count confirms; zero or a negative count (count=cancel, a missing count
        // or an unparsable one) presses Cancel.
        if (m_count > 0) {
            wizard->wseCount()->SetValue(m_count);
            wizard->btnOk()->click();
        } else {
            wizard->btnCancel()->click();
        }
    }
}

void TScriptedRun::onStep()
{
    // m_cancelled stays set once Cancel is pressed, so a later read in the same run is never
    // cancelled again.
    if (m_cancelled || m_cancelAt <= 0 || !m_progress)
        return;
    const TJournalProgressState& state = m_progress->State();
    if (state.Running() && state.Operation() == TJournalProgressState::opReadLogs &&
        state.Position() >= m_cancelAt) {
        m_cancelled = true;
        m_progress->btnCancel()->click();
    }
}

void TScriptedRun::line(const QStringList& fields)
{
    std::fputs(fields.join(QLatin1Char('\t')).toUtf8().constData(), m_out);
    std::fputc('\n', m_out);
    // Flushing each line lets whoever reads the stream see it at once.
    std::fflush(m_out);
}

void TScriptedRun::exportShown()
{
    // The save dialog is answered from the script for this one command; its boxes are reported.
    ScriptedPrompts answers;
    // The scripted answers replace the prompt instance only while Save runs; the previous instance
    // is restored afterwards, and the export callback reports the file rather than opening it,
    // then is cleared.
    answers.saveAnswers.push_back(m_export);
    Prompts* shown = &Prompts::instance();
    Prompts::setInstance(&answers);
    m_main->SetOpenExported([this](const QString& file) {
        line({QStringLiteral("exported"), file});
    });
    auto* save = m_main->findChild<QAction*>(QStringLiteral("mnuMain_Save"));
    if (save && save->isEnabled())
        save->trigger();
    else
        line({QStringLiteral("box"), QStringLiteral("no Save command")});
    m_main->SetOpenExported({});
    Prompts::setInstance(shown);
    // Save answers are left out; every other prompt raised during the export is listed as a box.
    for (const ScriptedPrompts::Record& r : answers.records)
        if (r.kind != QLatin1String("save"))
            line({QStringLiteral("box"), r.text});
}

void TScriptedRun::report(bool ok)
{
    // The main window is held through a QPointer, so a report that arrives after the window was
    // destroyed writes nothing.
    if (!m_main)
        return;
    line({QStringLiteral("caption"), m_main->windowTitle()});
    line({QStringLiteral("result"), ok ? QStringLiteral("true") : QStringLiteral("false")});
    if (TMsgsList* messages = m_main->Messages())
        for (int i = 0; i < messages->Count(); ++i) {
            const TEditorMsg* m = messages->GetMessage(i);
            line({QStringLiteral("message"), QString::number(m->Kind), m->MessageText});
        }
    for (const char* name : {"mgdFireLog", "mgdMainLog", "mgdCommonLog"}) {
        const auto* grid = m_main->findChild<TMultiGrid*>(QLatin1String(name));
        if (!grid)
            continue;
        // Row 0 holds the titles, so data rows start at 1.
        for (int r = 1; r < grid->RowCount(); ++r) {
            QStringList fields{QStringLiteral("row"), QLatin1String(name)};
            for (int c = 0; c < grid->ColCount(); ++c)
                fields << grid->GetCells(c, r)->Text();
            line(fields);
        }
    }
    // m_exported makes the export happen at the first report only.
    if (!m_export.isEmpty() && !m_exported) {
        m_exported = true;
        exportShown();
    }
    line({QStringLiteral("done")});
    if (m_close)
        QTimer::singleShot(0, m_main, [main = m_main] {
            if (main)
                main->close();
        });
}

} // namespace nodilog
