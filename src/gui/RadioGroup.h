#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QGroupBox>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace marbek::gui {

// A titled box of radio buttons with one selected index, -1 for none: what
// the classic radio group control was. The index can be set from code; any
// change of it, by the user or from code, emits Clicked once the index is
// the new one.
class RadioGroup final : public QGroupBox {
    Q_OBJECT

  public:
    // The buttons are laid out one under the other; none is selected.
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    [[nodiscard]] int ItemIndex() const noexcept { return index_; }
    // Selects item `index`; below -1 counts as -1 (no item), past the last
    // item as the last. Emits Clicked when the index changes.
    void SetItemIndex(int index);

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(buttons_.size()); }
    [[nodiscard]] QRadioButton* Button(int index) const {
        return buttons_.at(static_cast<std::size_t>(index));
    }

  signals:
    void Clicked();

  private:
    void ButtonToggled(int index, bool checked);

    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
    int index_ = -1;
};

} // namespace marbek::gui
