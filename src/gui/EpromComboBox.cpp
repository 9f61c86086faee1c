#include "gui/EpromComboBox.h"

namespace marbek::gui {

void EpromComboBox::showPopup() {
    QComboBox::showPopup();
    listOpen_ = true;
}

void EpromComboBox::hidePopup() {
    QComboBox::hidePopup();
    // hidePopup also runs when the box is hidden or destroyed with its list
    // shut; only a list that was open closes up.
    if (!listOpen_) {
        return;
    }
    listOpen_ = false;
    QMetaObject::invokeMethod(this, &EpromComboBox::ClosedUp, Qt::QueuedConnection);
}

} // namespace marbek::gui
