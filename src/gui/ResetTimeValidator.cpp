/*
 * Judges the reset time field's text at each edit: a refused text never appears, a low one may
 * stand while typing goes on.
 */
#include "gui/ResetTimeValidator.h"

#include "app/OptionRules.h"

namespace marbek::gui {

QValidator::State ResetTimeValidator::validate(QString& input, int& /*pos*/) const {
    if (input.isEmpty()) {
        return Intermediate;
    }
    for (const QChar c : input) {
        if (c < u'0' || c > u'9') {
            return Invalid;
        }
    }
    bool ok = false;
    // Digits too many for an int clear ok, so an overflow is refused as too large.
    const int value = input.toInt(&ok);
    if (!ok || value > kMaxResetTime) {
        return Invalid;
    }
    return value < kMinResetTime ? Intermediate : Acceptable;
}

} // namespace marbek::gui
