/*
 * Shows the data sheet's version, creation time and date, description and comment lines, with
 * empty texts when no dictionary is set. Only the comments can be edited: typing marks the host
 * changed and modified unless the host is filling frames for a newly focused node, and leaving the
 * edit writes the lines back into the dictionary through the event filter.
 */
#include "untFrameDictionaryData.h"

#include "ui_untFrameDictionaryData.h"
#include "untDictionary.h"

#include <QEvent>

namespace nodiconf {

TframeDictionaryData::TframeDictionaryData(QWidget* parent)
    : TframeData(parent), ui(std::make_unique<Ui::TframeDictionaryData>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrameDictionaryData"));
    connect(ui->memDicComments, &QPlainTextEdit::textChanged, this,
            &TframeDictionaryData::memDicCommentsChange);
    // The filter catches FocusOut, which is when the comment lines go back into the dictionary.
    ui->memDicComments->installEventFilter(this);
}

TframeDictionaryData::~TframeDictionaryData() = default;

bool TframeDictionaryData::InitData()
{
    // It takes the room the others leave, and is filled after they are placed.
    Align = Alignment::Client;
    ShowLater = true;
    return true;
}

void TframeDictionaryData::ShowData()
{
    const TDictionary* d = m_dictionary;
    ui->lblDicVersion->setText(d ? d->FileVersion : QString());
    // Time comes before date, two spaces apart.
    ui->lblDicCreation->setText(d ? d->CreationTime + QStringLiteral("  ") + d->CreationDate
                                  : QString());
    ui->memDicDescription->setPlainText(d ? d->Description : QString());
    // Lines are joined with line breaks here and split on them in memDicCommentsExit, so the lines
    // keep their count and order when they are taken back.
    ui->memDicComments->setPlainText(d ? d->Comments.join(QLatin1Char('\n')) : QString());
}

void TframeDictionaryData::memDicCommentsChange()
{
    // setPlainText in ShowData also fires textChanged while the host is changing focus; this check
    // keeps that fill from marking the document.
    if (!m_host || m_host->FocusChanging())
        return;
    m_host->SetModified(true);
    m_host->SetValueChanged(true);
}

void TframeDictionaryData::memDicCommentsExit()
{
    if (!m_dictionary)
        return;
    const QString text = ui->memDicComments->toPlainText();
    // An empty edit gives no lines at all, where split would give one empty line.
    m_dictionary->Comments = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool TframeDictionaryData::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->memDicComments && event->type() == QEvent::FocusOut)
        memDicCommentsExit();
    // FocusOut is not consumed; the base filter still sees it.
    return TframeData::eventFilter(watched, event);
}

QLabel* TframeDictionaryData::lblDicVersion() const
{
    return ui->lblDicVersion;
}

QLabel* TframeDictionaryData::lblDicCreation() const
{
    return ui->lblDicCreation;
}

QPlainTextEdit* TframeDictionaryData::memDicDescription() const
{
    return ui->memDicDescription;
}

QPlainTextEdit* TframeDictionaryData::memDicComments() const
{
    return ui->memDicComments;
}

} // namespace nodiconf
