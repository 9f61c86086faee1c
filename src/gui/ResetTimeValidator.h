#pragma once

#include <QtGui/QValidator>

namespace marbek::gui {

// The reset time field's keys: decimal digits only, and no text whose value
// is past the reset time's range (IsResetTime), so that a time the box would
// be refused cannot be typed. Below the range (empty, "0") the text may stay
// while it is typed; a send refuses it.
class ResetTimeValidator final : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
};

} // namespace marbek::gui
