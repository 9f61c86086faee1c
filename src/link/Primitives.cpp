#include "Primitives.h"

#include "DialogueSteps.h"

namespace marbek {
namespace {

Status AnswerStatus(std::uint8_t answer) noexcept {
    if (answer == static_cast<std::uint8_t>(kAck)) {
        return STATUS_OK;
    }
    return answer == static_cast<std::uint8_t>(kNak) ? STATUS_NAK : STATUS_NOT_ACK;
}

// The answer to what was just written, within ackTimeout.
Status ReadAnswer(Link& link) {
    link.port->SetReadConstant(link.timing.ackTimeout);
    link.port->WaitForReadCompletion();
    try {
        return AnswerStatus(link.port->ReadChar());
    } catch (const PortTimeout&) {
        return STATUS_ACK_TIMEOUT;
    }
}

} // namespace

Status OpenPort(Link& link, std::string* whyNot) {
    if (link.port == nullptr) {
        return STATUS_NO_PORT;
    }
    if (link.choice.itemIndex < 0) {
        return STATUS_NO_INTERFACE;
    }
    link.port->SetDeviceName(DeviceNameFor(link.choice.text));
    link.port->SetLine(LineSettings{});
    link.port->SetTimeouts(
        PortTimeouts{link.timing.readIntervalTimeout, link.timing.readTotalConstant, 10, 1});
    try {
        link.port->Open();
    } catch (const PortError& e) {
        if (whyNot != nullptr) {
            *whyNot = e.what();
        }
        return STATUS_OPEN_FAILED;
    }
    return STATUS_OK;
}

Status ClosePort(Link& link) {
    if (link.port == nullptr) {
        return STATUS_NO_PORT;
    }
    try {
        link.port->Close();
    } catch (const PortError&) {
        return STATUS_CLOSE_FAILED;
    }
    return STATUS_OK;
}

Status SendCharAck(Link& link, char c) {
    if (link.port == nullptr) {
        return STATUS_NO_PORT;
    }
    link.port->DiscardInput();
    link.port->WriteChar(c);
    return ReadAnswer(link);
}

Status SendFrameAck(Link& link, std::string_view frame) {
    if (link.port == nullptr) {
        return STATUS_NO_PORT;
    }
    link.port->DiscardInput();
    link.port->WriteString(frame);
    return ReadAnswer(link);
}

Status SendCommand(Link& link, std::string_view command) {
    for (const char c : command) {
        if (const Status status = SendCharAck(link, c); status != STATUS_OK) {
            return status;
        }
    }
    return STATUS_OK;
}

Status SendParamCommand(Link& link, char letter, std::int64_t value, int digits) {
    const std::uint64_t limit = std::uint64_t{1} << (4 * digits);
    if (value < 0 || static_cast<std::uint64_t>(value) >= limit) {
        return STATUS_BAD_PARAMETER;
    }
    return SendCommand(link, letter + HexParam(value, digits));
}

Status SendCharPollAck(Link& link, char c) {
    if (link.port == nullptr) {
        return STATUS_NO_PORT;
    }
    link.port->DiscardInput();
    link.port->WriteChar(c);
    link.port->SetReadConstant(kPollPauseMs);
    std::uint8_t answer = 0;
    for (std::uint32_t poll = 0; poll < kPollCount; ++poll) {
        if (link.port->InputCount() > 0) {
            answer = link.port->ReadChar();
            break;
        }
        link.clock->SleepMs(kPollPauseMs);
    }
    return answer == 0 ? STATUS_ACK_TIMEOUT : AnswerStatus(answer);
}

Status QueryReply(Link& link, std::string_view command, std::string& reply) {
    if (link.port == nullptr) {
        return STATUS_NO_PORT;
    }
    if (command.empty()) {
        return STATUS_REPLY_FAILED;
    }
    link.port->DiscardInput();
    link.port->WriteChar(command.front());
    link.port->SetReadConstant(kReplyByteMs);
    std::string line;
    try {
        line = link.port->ReadUntil(kReplyEnd, kMaxReplyChars);
    } catch (const PortTimeout&) {
        return STATUS_REPLY_FAILED;
    }
    if (line.empty() || line.back() != kReplyEnd) {
        return STATUS_REPLY_FAILED;
    }
    reply = std::move(line);
    return STATUS_OK;
}

} // namespace marbek
