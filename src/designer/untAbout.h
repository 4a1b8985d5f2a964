#pragma once

// The about box: the program's name and version and the maker's contact data, with the web
// address and the e-mail address as links opened by the desktop's default programs.

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QUrl;

namespace nodiplan {

namespace Ui {
class TfrmAbout;
}

class TfrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;

    static QString WebAddress();
    static QString EmailAddress();

    // The links' handlers: on a failure the task-bar button flashes and the error box says that
    // no program could open the link.
    void lblWebSiteClick();
    void lblEmailClick();
    void bitbtnCloseClick();

    // Opens a link; replaceable in tests. True when the desktop took it.
    std::function<bool(const QUrl&)> OpenUrl;

    QLabel* lblName() const;
    QLabel* lblVersionInfo() const;

private:
    void FormCreate();
    void openLink(const QUrl& url, const QString& failure);

    std::unique_ptr<Ui::TfrmAbout> ui;
};

} // namespace nodiplan
