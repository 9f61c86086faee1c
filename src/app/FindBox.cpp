/*
 * Asks candidate serial ports for the box's firmware line, one after another, and settles on a
 * device only when a single one answers in the expected form. FindBox collects one outcome for
 * each candidate, in the order given, either from Probe or, for a port in use, without opening it.
 * FindBoxProblem works later from that same list, so its message names every port tried.
 */
#include "FindBox.h"

#include "link/Primitives.h"

#include <algorithm>
#include <utility>

namespace marbek {
namespace {

// A probe waits briefly: a box answers within milliseconds, and every
// silent port costs this much.
constexpr LinkTiming kProbeTiming{1, 10, 300};
constexpr std::size_t kFirmwareLineChars = 31 + 1; // with its CR

// The outcome starts as Silent and changes only on a failed opening or a full firmware line. A
// missing ACK, a reply of another length or a PortError midway therefore all count as Silent.
ProbeOutcome Probe(const std::string& device, ComPort& port, Clock& clock) {
    Link link{&port, PortChoice{0, device}, kProbeTiming, &clock, {}};
    ProbeOutcome outcome{device, ProbeOutcome::Silent, {}};
    try {
        if (PortOpening opening = OpenPort(link); opening.status != STATUS_OK) {
            outcome.kind = ProbeOutcome::NotOpened;
            outcome.detail = std::move(opening.whyNot);
            return outcome;
        }
        std::string reply;
        // The order is part of the exchange: '2' is sent only once 'D' was acknowledged, so a
        // silent port costs one wait, not two. The reply must have 32 characters; the last is cut
        // off for the detail, leaving 31.
        if (SendCharAck(link, 'D') == STATUS_OK && QueryReply(link, "2", reply) == STATUS_OK &&
            reply.size() == kFirmwareLineChars) {
            outcome.kind = ProbeOutcome::Answered;
            outcome.detail = reply.substr(0, reply.size() - 1);
        }
    } catch (const PortError& e) {
        outcome.detail = e.what();
    }
    (void)ClosePort(link);
    return outcome;
}

bool IsAnswer(const ProbeOutcome& outcome) {
    return outcome.kind == ProbeOutcome::Answered;
}

std::string Described(const ProbeOutcome& outcome) {
    switch (outcome.kind) {
    case ProbeOutcome::Answered:
        return outcome.device + ": answered \"" + outcome.detail + "\"";
    case ProbeOutcome::InUse:
        return outcome.device + ": in use by another program, not tried";
    case ProbeOutcome::NotOpened:
        return outcome.device + ": " + outcome.detail;
    case ProbeOutcome::Silent:
        break;
    }
    return outcome.device + ": no answer like the box's";
}

std::string Listed(const std::vector<ProbeOutcome>& tried) {
    std::string text;
    for (const ProbeOutcome& outcome : tried) {
        text += (text.empty() ? "" : "; ") + Described(outcome);
    }
    return text;
}

} // namespace

FindBoxResult FindBox(const std::vector<std::string>& candidates, const SerialPortMaker& makePort,
                      Clock& clock, const std::function<bool(const std::string&)>& heldOpen) {
    FindBoxResult result;
    for (const std::string& device : candidates) {
        if (heldOpen(device)) {
            result.tried.push_back({device, ProbeOutcome::InUse, {}});
        } else {
            // The temporary port lives until the end of this statement, long enough for Probe's
            // reference, and is destroyed before the next candidate is tried.
            result.tried.push_back(Probe(device, *makePort(device), clock));
        }
    }
    // With two or more answers the device stays empty, since nothing here tells which port is
    // meant.
    if (std::count_if(result.tried.begin(), result.tried.end(), IsAnswer) == 1) {
        result.device = std::find_if(result.tried.begin(), result.tried.end(), IsAnswer)->device;
    }
    return result;
}

std::string FindBoxProblem(const FindBoxResult& result) {
    if (result.device) {
        return {};
    }
    if (result.tried.empty()) {
        return "no box found: no USB serial port to try; name the port with --port";
    }
    // The count is 0 or at least 2 here, because a single answer would have set the device; hence
    // the fixed plural below.
    const auto answered = std::count_if(result.tried.begin(), result.tried.end(), IsAnswer);
    if (answered == 0) {
        return "no box found (" + Listed(result.tried) + ")";
    }
    return std::to_string(answered) + " ports answered like the box (" + Listed(result.tried) +
           "); choose one with --port";
}

} // namespace marbek
