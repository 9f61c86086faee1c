#include "gui/RadioGroup.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

namespace marbek::gui {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    for (const QString& item : items) {
        auto* button = new QRadioButton(item, this);
        const int index = static_cast<int>(buttons_.size());
        group_->addButton(button, index);
        layout->addWidget(button);
        buttons_.push_back(button);
        connect(button, &QRadioButton::toggled, this,
                [this, index](bool checked) { ButtonToggled(index, checked); });
    }
}

void RadioGroup::SetItemIndex(int index) {
    index = std::clamp(index, -1, Count() - 1);
    if (index == index_) {
        return;
    }
    if (index >= 0) {
        buttons_[static_cast<std::size_t>(index)]->setChecked(true); // ButtonToggled does the rest
        return;
    }
    // An exclusive group never lets its last checked button go.
    group_->setExclusive(false);
    buttons_[static_cast<std::size_t>(index_)]->setChecked(false);
    group_->setExclusive(true);
    index_ = -1;
    emit Clicked();
}

void RadioGroup::ButtonToggled(int index, bool checked) {
    // Switching from one button to another unchecks the old one first; only
    // the newly checked button makes the change.
    if (!checked || index == index_) {
        return;
    }
    index_ = index;
    emit Clicked();
}

} // namespace marbek::gui
