/*
 * Builds the about box from its generated form, fills the labels with fixed texts and the build's
 * version, and routes both link labels through handlers instead of letting the labels open links
 * themselves. Each handler passes its address to openLink. openLink calls the replaceable OpenUrl.
 * When OpenUrl is empty or returns false, the window flashes and an error box appears through the
 * shared Prompts service.
 */
#include "untAbout.h"

#include "DesignerImages.h"
#include "Prompts.h"
#include "WindowPlacement.h"
#include "ui_untAbout.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace nodiplan {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmAbout>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    ui->imgEmblem->setPixmap(DesignerImages::Emblem(128));
    ui->lblMaker->setText(QStringLiteral("Ломей-Ziruv"));
    ui->lblPlace->setText(QStringLiteral("Россия"));
    // The handler ignores the activated href and builds the address again from WebAddress, so the
    // shown link and the opened one agree only because both come from that function.
    ui->lblWebSite->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(WebAddress()));
    ui->lblEmail->setText(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(EmailAddress()));
    // The links are opened by the handlers, which report a failure.
    ui->lblWebSite->setOpenExternalLinks(false);
    ui->lblEmail->setOpenExternalLinks(false);
    connect(ui->lblWebSite, &QLabel::linkActivated, this, &TfrmAbout::lblWebSiteClick);
    connect(ui->lblEmail, &QLabel::linkActivated, this, &TfrmAbout::lblEmailClick);
    connect(ui->bitbtnClose, &QPushButton::clicked, this, &TfrmAbout::bitbtnCloseClick);
    // The default opener hands the URL to the desktop. The handlers read OpenUrl at click time, so
    // a test may replace it any time after construction.
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    FormCreate();
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmAbout::~TfrmAbout() = default;

QString TfrmAbout::WebAddress()
{
    return QStringLiteral("https://nodi.example.org/");
}

QString TfrmAbout::EmailAddress()
{
    return QStringLiteral("support@nodi.example.org");
}

QLabel* TfrmAbout::lblName() const
{
    return ui->lblName;
}
QLabel* TfrmAbout::lblVersionInfo() const
{
    return ui->lblVersionInfo;
}

void TfrmAbout::FormCreate()
{
    ui->lblName->setText(QStringLiteral("ЛОМЕЙ - ZIRUV\nНОДИПЛАН 2"));
    // The program's own version, as its build gives it; without one the label keeps "Версия".
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        ui->lblVersionInfo->setText(QStringLiteral("Версия  ") + version);
}

void TfrmAbout::openLink(const QUrl& url, const QString& failure)
{
    // An empty OpenUrl counts as a failure, so the error box is shown instead of an empty function
    // being called.
    if (OpenUrl && OpenUrl(url))
        return;
    Prompts::instance().alert(this);
    Prompts::instance().error(this, failure);
}

void TfrmAbout::lblWebSiteClick()
{
    openLink(QUrl(WebAddress()),
             QStringLiteral("Не возможно открыть ссылку. Возможно, не установлен веб-браузер"));
}

void TfrmAbout::lblEmailClick()
{
    openLink(QUrl(QStringLiteral("mailto:") + EmailAddress()),
             QStringLiteral("Не возможно открыть ссылку. Возможно, не установлен почтовый клиент"));
}

void TfrmAbout::bitbtnCloseClick()
{
    close();
}

} // namespace nodiplan
