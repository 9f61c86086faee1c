#include "HalfSwitch.h"

#include "DialogueSteps.h"
#include "Primitives.h"

#include <cstdio>

namespace marbek {
namespace {

void SwitchSteps(Link& link, const TransferLog& log, const sMemory& record,
                 DialogueResult& result) {
    const auto line = [&log](const std::string& text) { log.Line(text); };
    StepCheck check(line, result, link);
    if (!check.Open(link)) {
        return;
    }
    if (record.SwitchHalf != 0) {
        if (!check.Ok(SendParamCommand(link, 'I', record.SwitchHalf, 1), CommandStep('I'))) {
            return;
        }
        log.Line(record.SwitchHalf == 1 ? "EMU-SRAM 0..64KB aktiv" : "EMU-SRAM 64KB..128KB aktiv");
    }
    if (record.MirReset == 1) {
        if (!check.Ok(SendParamCommand(link, 'R', record.MirResetTime, 4), CommandStep('R'))) {
            return;
        }
        char text[64];
        std::snprintf(text, sizeof text, "Target RESET aktiv, Resettime: %d ms",
                      static_cast<int>(record.MirResetTime));
        log.Line(text);
    }
    result.completed = true;
}

} // namespace

DialogueResult RunHalfSwitch(Link& link, const TransferLog& log, const sMemory& record) {
    DialogueResult result;
    RunGuarded([&log](const std::string& line) { log.Line(line); }, result,
               [&] { SwitchSteps(link, log, record, result); });
    result.close = ClosePort(link);
    if (result.close == STATUS_OK) {
        log.Line(" Switch ok");
    }
    return result;
}

} // namespace marbek
