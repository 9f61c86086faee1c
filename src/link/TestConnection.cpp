#include "TestConnection.h"

#include "DialogueSteps.h"
#include "FirmwareInfo.h"
#include "Primitives.h"

namespace marbek {
namespace {

constexpr std::uint32_t kDtrPulseMs = 50;

void TestSteps(Link& link, const MemoSink& memo, DialogueResult& result) {
    auto failed = [&](Status status) {
        if (status != STATUS_OK) {
            memo(ResultLine(status));
            result.step = status;
        }
        return status != STATUS_OK;
    };
    std::string reply;
    if (failed(OpenPort(link)) || failed(SendCharAck(link, 'D')) || failed(QueryReply(link, "2", reply))) {
        return;
    }
    for (const std::string& line : FirmwareInfoLines(reply)) {
        memo(line);
    }
    if (failed(QueryReply(link, "U", reply))) {
        return;
    }
    memo(ReplyLine("Status - ", reply));
    memo("Test ok, Interface ok!");
    result.completed = true;
}

} // namespace

DialogueResult TestConnection(Link& link, const MemoSink& memo) {
    DialogueResult result;
    RunGuarded(memo, [&] { TestSteps(link, memo, result); });
    result.close = ClosePort(link);
    return result;
}

DialogueResult ResetEmulator(Link& link, const MemoSink& memo) {
    DialogueResult result;
    if (link.port == nullptr) {
        result.step = STATUS_NO_PORT;
        result.close = STATUS_NO_PORT;
        return result;
    }
    RunGuarded(memo, [&] {
        if (const Status status = OpenPort(link); status != STATUS_OK) {
            memo(ResultLine(status));
            result.step = status;
            return;
        }
        link.port->ClearDTR();
        link.clock->SleepMs(kDtrPulseMs);
        link.port->SetDTR();
        result.completed = true;
    });
    result.close = ClosePort(link);
    return result;
}

} // namespace marbek
