#pragma once

#include "untFrameData.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class TDictionary;

namespace nodiconf {

namespace Ui {
class TframeDictionaryData;
}

// The data sheet's description, shown for the tree's root: version, creation time, description
// and the comment lines, which the user may edit.
class TframeDictionaryData : public TframeData
{
    Q_OBJECT

public:
    explicit TframeDictionaryData(QWidget* parent = nullptr);
    ~TframeDictionaryData() override;

    // The data sheet shown (not owned); none shows nothing and takes nothing back.
    void SetDictionary(TDictionary* dictionary) { m_dictionary = dictionary; }
    TDictionary* Dictionary() const { return m_dictionary; }

    bool InitData() override;
    void ShowData() override;

    // The comment lines go back into the data sheet.
    void memDicCommentsExit();

    QLabel* lblDicVersion() const;
    QLabel* lblDicCreation() const;
    QPlainTextEdit* memDicDescription() const;
    QPlainTextEdit* memDicComments() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void memDicCommentsChange();

    std::unique_ptr<Ui::TframeDictionaryData> ui;
    TDictionary* m_dictionary = nullptr;
};

} // namespace nodiconf
