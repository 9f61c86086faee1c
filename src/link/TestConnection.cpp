/*
 * Runs two short dialogues with the box: a connection test and a reset by a DTR pulse. In both,
 * the steps run inside RunGuarded and fill a shared DialogueResult, and ClosePort runs after it,
 * so a step that returns early still reaches the close. completed is set only after the last step.
 */
#include "TestConnection.h"

#include "DialogueSteps.h"
#include "FirmwareInfo.h"
#include "Primitives.h"

namespace marbek {
namespace {

constexpr std::uint32_t kDtrPulseMs = 50;

void TestSteps(Link& link, const MemoSink& memo, DialogueResult& result) {
    StepCheck check(memo, result, link);
    std::string reply;
    // The || chain stops at the first failing step, so '2' is not sent unless 'D' succeeded.
    if (!check.Open(link) || !check.Ok(SendCharAck(link, 'D'), CommandStep('D')) ||
        !check.Ok(QueryReply(link, "2", reply), "the firmware query '2'")) {
        return;
    }
    for (const std::string& line : FirmwareInfoLines(reply)) {
        memo(line);
    }
    if (!check.Ok(QueryReply(link, "U", reply), "the status query 'U'")) {
        return;
    }
    memo(ReplyLine("Status - ", reply));
    memo("Test ok, Interface ok!");
    result.completed = true;
}

} // namespace

DialogueResult TestConnection(Link& link, const MemoSink& memo) {
    DialogueResult result;
    RunGuarded(memo, result, [&] { TestSteps(link, memo, result); });
    result.close = ClosePort(link);
    return result;
}

DialogueResult ResetEmulator(Link& link, const MemoSink& memo) {
    DialogueResult result;
    // Checked first because the steps below dereference link.port.
    if (link.port == nullptr) {
        result.step = STATUS_NO_PORT;
        result.close = STATUS_NO_PORT;
        return result;
    }
    RunGuarded(memo, result, [&] {
        StepCheck check(memo, result, link);
        if (!check.Open(link)) {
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
