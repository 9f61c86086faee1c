/*
 * Turns a dialogue's result into one phrase for the user. Success and cancellation are settled
 * first, then the failed step's status, and only without such a status the port's text and the
 * closing.
 */
#include "DialogueResult.h"

namespace marbek {
namespace {

// What a status says about the step it ended.
std::string Outcome(Status status) {
    switch (status) {
    case STATUS_NAK:
        return "was not acknowledged (NAK)";
    case STATUS_ACK_TIMEOUT:
        return "got no answer in time";
    case STATUS_NOT_ACK:
        return "got an answer other than ACK or NAK";
    case STATUS_REPLY_FAILED:
        return "got no complete reply";
    case STATUS_BAD_PARAMETER:
        return "has a value that does not fit the command; nothing of it was sent";
    default:
        return "failed: " + ResultLine(status);
    }
}

// The port's own text with a lower-case start, to follow "marbek-cli: ".
std::string PortText(std::string text) {
    // "Cannot open /dev/ttyUSB0" becomes "cannot open /dev/ttyUSB0"; a text with another start
    // keeps its case.
    if (text.starts_with("Cannot ")) {
        text[0] = 'c';
    }
    return text;
}

} // namespace

std::string FailureText(const DialogueResult& result) {
    if (result.Succeeded()) {
        return {};
    }
    if (result.cancelled) {
        return "cancelled";
    }
    switch (result.step) {
    case STATUS_OPEN_FAILED:
        return result.portError.empty() ? "the port does not open" : PortText(result.portError);
    case STATUS_NO_INTERFACE:
        return "no serial port chosen";
    case STATUS_NO_PORT:
        return "no port";
    case STATUS_WRONG_MEMORY_AREA:
        return "the image is not loaded, or does not fit the 64 KB image: nothing was sent";
    // No step failed by its status, so the reason is looked for below: a port error during a step,
    // then the closing status.
    case STATUS_OK:
        break;
    default:
        // The step's name is the subject of the phrase: "command 'E'" with STATUS_ACK_TIMEOUT
        // gives "command 'E' got no answer in time".
        return (result.failedStep.empty() ? "a step" : result.failedStep) + " " +
               Outcome(result.step);
    }
    if (!result.portError.empty()) {
        return "port failure: " + PortText(result.portError);
    }
    if (result.close != STATUS_OK) {
        return "closing the port failed";
    }
    return result.failedStep.empty() ? "the dialogue did not complete" : result.failedStep;
}

} // namespace marbek
