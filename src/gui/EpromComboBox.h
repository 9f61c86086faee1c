#pragma once

#include <QtWidgets/QComboBox>

namespace marbek::gui {

// A drop-down list that tells when its list closes ("close-up"): each time
// the open list is closed, by picking an item (the one already selected
// included), by Escape or by a click elsewhere. Selecting an item from code
// emits nothing.
//
// ClosedUp is delivered from the event loop just after the list has closed,
// so that a pick has already become the current index when it arrives (the
// list closes before the combo box takes the pick).
class EpromComboBox final : public QComboBox {
    Q_OBJECT

  public:
    using QComboBox::QComboBox;

    void showPopup() override;
    void hidePopup() override;

  signals:
    void ClosedUp();

  private:
    bool listOpen_ = false;
};

} // namespace marbek::gui
