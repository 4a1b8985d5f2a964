/*
 * Shared helpers for the address drop-down of the add and change-address dialogs. Fill rebuilds
 * the list from StructureLimits::AddressChoices and selects the first entry. ShowState reads the
 * selected text back as a number and shows whether the container has that address free, using a
 * coloured label and one of the two pictures prepared by SetUp.
 */
#include "untAddressChoice.h"

#include "DesignerImages.h"
#include "untAddrNodeContainer.h"
#include "untStructureTexts.h"

#include <QComboBox>
#include <QLabel>

namespace nodiplan {

namespace AddressChoice {

namespace {

// The colour goes into the label's palette under WindowText, the role a label's text is painted
// with.
void setState(QLabel* state, const QString& text, const QColor& colour)
{
    state->setText(text);
    QPalette p = state->palette();
    p.setColor(QPalette::WindowText, colour);
    state->setPalette(p);
}

} // namespace

void SetUp(QLabel* state, QLabel* freePicture, QLabel* usedPicture)
{
    freePicture->setPixmap(DesignerImages::AddressStatePicture(true));
    usedPicture->setPixmap(DesignerImages::AddressStatePicture(false));
    freePicture->hide();
    usedPicture->hide();
    setState(state, QStringLiteral("Ziruv свободен"), QColor(0, 128, 0));
}

void Fill(QComboBox* list, int lowest, int highest, const TAddrNodeContainer* container,
          bool onlyFree, QLabel* state, QLabel* freePicture, QLabel* usedPicture)
{
    list->clear();
    if (container)
        list->addItems(StructureLimits::AddressChoices(lowest, highest, *container, onlyFree));
    if (list->count() > 0)
        list->setCurrentIndex(0);
    ShowState(list, container, state, freePicture, usedPicture);
}

void ShowState(const QComboBox* list, const TAddrNodeContainer* container, QLabel* state,
               QLabel* freePicture, QLabel* usedPicture)
{
    bool ok = false;
    const int address = list->currentText().toInt(&ok);
    // Anything that is not a number from 0 to 255, or a missing container, clears the state and
    // hides both pictures, because such a value would not fit the quint8 that IsAddressFree takes.
    // An empty list gives empty text and ends here too.
    if (!ok || !container || address < 0 || address > 255) {
        state->clear();
        freePicture->hide();
        usedPicture->hide();
        return;
    }
    const bool taken = !container->IsAddressFree(quint8(address));
    if (taken)
        setState(state, QStringLiteral("Ziruv занят"), QColor(Qt::red));
    else
        setState(state, QStringLiteral("Ziruv свободен"), QColor(0, 128, 0));
    usedPicture->setVisible(taken);
    freePicture->setVisible(!taken);
}

} // namespace AddressChoice

} // namespace nodiplan
