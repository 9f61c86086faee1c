#include "HalfSwitch.h"

#include "DialogueSteps.h"
#include "Primitives.h"

#include <cstdio>

namespace marbek {
namespace {

void SwitchSteps(Link& link, const TransferLog& log, const sMemory& record, DialogueResult& result) {
    auto ok = [&](Status status) {
        if (status != STATUS_OK) {
            log.Line(ResultLine(status));
            result.step = status;
        }
        return status == STATUS_OK;
    };
    if (!ok(OpenPort(link))) {
        return;
    }
    if (record.SwitchHalf != 0) {
        if (!ok(SendCommand(link, "I" + HexParam(record.SwitchHalf, 1)))) {
            return;
        }
        log.Line(record.SwitchHalf == 1 ? "EMU-SRAM 0..64KB aktiv" : "EMU-SRAM 64KB..128KB aktiv");
    }
    if (record.MirReset == 1) {
        if (!ok(SendCommand(link, "R" + HexParam(record.MirResetTime, 4)))) {
            return;
        }
        char line[64];
        std::snprintf(line, sizeof line, "Target RESET aktiv, Resettime: %d ms", static_cast<int>(record.MirResetTime));
        log.Line(line);
    }
    result.completed = true;
}

} // namespace

DialogueResult RunHalfSwitch(Link& link, const TransferLog& log, const sMemory& record) {
    DialogueResult result;
    RunGuarded([&log](const std::string& line) { log.Line(line); },
               [&] { SwitchSteps(link, log, record, result); });
    result.close = ClosePort(link);
    if (result.close == STATUS_OK) {
        log.Line(" Switch ok");
    }
    return result;
}

} // namespace marbek
