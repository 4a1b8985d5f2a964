#pragma once

// The address choice of the add and change-address dialogs: the drop-down list of the offered
// addresses and the state of the one chosen (free in green, taken in red, with its picture).

class QComboBox;
class QLabel;

namespace nodiplan {

class TAddrNodeContainer;

namespace AddressChoice {

// The addresses from lowest to highest (only the free ones when asked), the first chosen, its
// state shown.
void Fill(QComboBox* list, int lowest, int highest, const TAddrNodeContainer* container,
          bool onlyFree, QLabel* state, QLabel* freePicture, QLabel* usedPicture);
// The state of the address the list shows.
void ShowState(const QComboBox* list, const TAddrNodeContainer* container, QLabel* state,
               QLabel* freePicture, QLabel* usedPicture);
// The pictures of both states, hidden until a state is shown.
void SetUp(QLabel* state, QLabel* freePicture, QLabel* usedPicture);

} // namespace AddressChoice

} // namespace nodiplan
