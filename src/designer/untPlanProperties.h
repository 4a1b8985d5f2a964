#pragma once

// The plan properties dialog: a plan's name and description, and the choice of its background
// picture with a preview and the picture's size. Made once for the whole run and reused by the
// plan windows' new-plan and properties commands.

#include <QDialog>
#include <QImage>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nodiplan {

namespace Ui {
class TfrmPlanProperties;
}

class TfrmPlanProperties : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPlanProperties(QWidget* parent = nullptr);
    ~TfrmPlanProperties() override;

    static QString Filter();

    // Runs the picture choice: false when cancelled, or when the chosen file cannot be loaded
    // (the error is shown and the preview and the picture path stay as they were); else the
    // preview shows the file, the picture path is its full path, and true.
    bool ChoosePicture();
    void ShowPictureSize();
    // Puts a picture in the preview (a copy).
    void SetPreview(const QImage& picture);
    const QImage& Preview() const { return m_preview; }

    // The chosen file's full path, or the plan's picture name when nothing was chosen.
    QString PicturePath;
    // A picture was chosen since the dialog was shown.
    bool PictureChanged = false;

    // The form's controls that the plan window fills and reads.
    QLineEdit* edtName = nullptr;
    QPlainTextEdit* memDescription = nullptr;
    QLabel* lblBkImageSize = nullptr;
    QLabel* imgPreview = nullptr;
    QPushButton* btnChangeBkImage = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPreview();
    std::unique_ptr<Ui::TfrmPlanProperties> ui;
    QImage m_preview;
};

} // namespace nodiplan
