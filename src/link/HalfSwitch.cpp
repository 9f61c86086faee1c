/*
 * Runs the short dialogue that selects an SRAM half and, if the record asks for it, resets the
 * target. SwitchSteps returns at the first step that fails, and RunHalfSwitch closes the port
 * afterwards, so an early return needs no cleanup of its own.
 */
#include "HalfSwitch.h"

#include "DialogueSteps.h"
#include "Primitives.h"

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
        if (!check.Param(link, 'I', record.SwitchHalf, 1)) {
            return;
        }
        log.Line(record.SwitchHalf == 1 ? "EMU-SRAM 0..64KB aktiv" : "EMU-SRAM 64KB..128KB aktiv");
    }
    if (record.MirReset == 1 && !check.TargetReset(link, record.MirResetTime)) {
        return;
    }
    // Also reached when the record asks for neither step; opening the port is then enough.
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
