#include "untPlanProperties.h"

#include "Prompts.h"
#include "untPicture.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nodiplan {

TfrmPlanProperties::TfrmPlanProperties(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPlanProperties"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    setWindowTitle(QStringLiteral("Свойства"));

    edtName = new QLineEdit(QStringLiteral("Новый план"), this);
    edtName->setObjectName(QStringLiteral("edtName"));
    memDescription = new QPlainTextEdit(this);
    memDescription->setObjectName(QStringLiteral("memDescription"));
    memDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memDescription->setTabChangesFocus(true);
    memDescription->installEventFilter(this);
    lblBkImageSize = new QLabel(QStringLiteral("100 x 100"), this);
    lblBkImageSize->setObjectName(QStringLiteral("lblBkImageSize"));
    lblBkImageSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* preview = new QFrame(this);
    preview->setObjectName(QStringLiteral("pnlPreview"));
    preview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    preview->setMinimumSize(240, 180);
    imgPreview = new QLabel(preview);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setAlignment(Qt::AlignCenter);
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(imgPreview);
    btnChangeBkImage = new QPushButton(QStringLiteral("Изменить фоновое изображение"), this);
    btnChangeBkImage->setObjectName(QStringLiteral("btnChangeBkImage"));
    btnChangeBkImage->setAutoDefault(false);
    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Название:"), edtName);
    form->addRow(QStringLiteral("Описание:"), memDescription);
    form->addRow(QStringLiteral("Размер изображения:"), lblBkImageSize);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnChangeBkImage);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);
    resize(460, 460);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnChangeBkImage, &QPushButton::clicked, this, [this] {
        if (ChoosePicture())
            PictureChanged = true;
    });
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
    imgPreview->setPixmap(QPixmap::fromImage(
        m_preview.scaled(QSize(320, 240), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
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
