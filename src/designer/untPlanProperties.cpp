#include "untPlanProperties.h"

#include "Cp1251Validator.h"
#include "Prompts.h"
#include "WindowPlacement.h"
#include "untPicture.h"
#include "untPlans.h"

#include "ui_untPlanProperties.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

namespace nodiplan {

TfrmPlanProperties::TfrmPlanProperties(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmPlanProperties>())
{
    setObjectName(QStringLiteral("frmPlanProperties"));
    ui->setupUi(this);
    setWindowFlag(Qt::Tool);
    edtName = ui->edtName;
    memDescription = ui->memDescription;
    lblBkImageSize = ui->lblBkImageSize;
    imgPreview = ui->imgPreview;
    btnChangeBkImage = ui->btnChangeBkImage;
    btnOk = ui->btnOk;
    btnCancel = ui->btnCancel;
    memDescription->installEventFilter(this);
    imgPreview->installEventFilter(this);
    // The plan file is code page 1251: a text with a letter that code page lacks is refused as
    // typed or pasted, in the words the plan's save would use, and never changed silently.
    RefuseUnencodableAndSay(edtName, [this](const QString& name) {
        Prompts::instance().error(this, TPlan::NameRefusal(name));
    });
    RefuseUnencodableAndSay(memDescription, [this](const QString& description) {
        Prompts::instance().error(this, TPlan::DescriptionRefusal(description));
    });

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnChangeBkImage, &QPushButton::clicked, this, [this] {
        if (ChoosePicture())
            PictureChanged = true;
    });
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmPlanProperties::~TfrmPlanProperties() = default;

QString TfrmPlanProperties::Filter()
{
    return QStringLiteral(
        "Все графические файлы (*.jpg *.jpeg *.bmp *.emf *.wmf);;Изображение JPEG (*.jpg);;"
        "Изображение JPEG (*.jpeg);;Точечный рисунок (*.bmp);;Расширенный метафайл (*.emf);;"
        "Метафайл (*.wmf)");
}

bool TfrmPlanProperties::ChoosePicture()
{
    const QString file =
        Prompts::instance().openFile(this, QStringLiteral("Открыть"), QString(), Filter());
    if (file.isEmpty())
        return false;
    QImage picture;
    QString error;
    // A picture that cannot be shown is no choice: the dialog keeps what it had.
    if (!LoadPictureByExtension(file, picture, &error) || picture.isNull()) {
        Prompts::instance().error(this, error.isEmpty() ? QStringLiteral("Не удается загрузить "
                                                                         "изображение ") +
                                                              file
                                                        : error);
        return false;
    }
    m_preview = picture;
    PicturePath = QFileInfo(file).absoluteFilePath();
    showPreview();
    ShowPictureSize();
    return true;
}

void TfrmPlanProperties::ShowPictureSize()
{
    lblBkImageSize->setText(QString::number(m_preview.width()) + QStringLiteral(" x ") +
                            QString::number(m_preview.height()));
}

void TfrmPlanProperties::SetPreview(const QImage& picture)
{
    m_preview = picture;
    showPreview();
}

void TfrmPlanProperties::showPreview()
{
    if (m_preview.isNull()) {
        imgPreview->clear();
        return;
    }
    // Fitted into the panel whole, in proportion, however large the panel is made.
    const QSize room = imgPreview->contentsRect().size();
    if (room.isEmpty())
        return;
    imgPreview->setPixmap(
        QPixmap::fromImage(m_preview.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmPlanProperties::showEvent(QShowEvent* event)
{
    ShowPictureSize();
    PictureChanged = false;
    edtName->setFocus();
    QDialog::showEvent(event);
}

bool TfrmPlanProperties::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgPreview && event->type() == QEvent::Resize)
        showPreview();
    // Enter in the description closes the dialog as OK; it makes no new line.
    if (watched == memDescription && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnOk->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace nodiplan
