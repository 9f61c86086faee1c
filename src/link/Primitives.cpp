/*
 * Turns exchanges of bytes with the box into status codes. The exchanges run inside WithPort,
 * which settles the case of no port before anything else. Each one drops old input, writes, sets
 * the read wait it needs and then reads. That wait is state of the port which the exchanges share,
 * so none may rely on the value left by the one before.
 */
#include "Primitives.h"

#include "core/Digits.h"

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

// Runs exchange on the link's port; without a port nothing happens.
template <typename Exchange> Status WithPort(Link& link, const Exchange& exchange) {
    if (link.port == nullptr) {
        return STATUS_NO_PORT;
    }
    return exchange(*link.port);
}

} // namespace

PortOpening OpenPort(Link& link) {
    PortOpening opening;
    // The lambda hands back a Status alone, so the port's own error text leaves through the
    // captured opening.
    opening.status = WithPort(link, [&link, &opening](ComPort& port) {
        if (link.choice.itemIndex < 0) {
            return STATUS_NO_INTERFACE;
        }
        port.SetLine(LineSettings{});
        port.SetTimeouts(
            PortTimeouts{link.timing.readIntervalTimeout, link.timing.readTotalConstant, 10, 1});
        port.SetStopRequest(link.stopRequested);
        try {
            port.Open();
        } catch (const PortError& e) {
            opening.whyNot = e.what();
            return STATUS_OPEN_FAILED;
        }
        return STATUS_OK;
    });
    return opening;
}

Status ClosePort(Link& link) {
    return WithPort(link, [](ComPort& port) {
        try {
            port.Close();
        } catch (const PortError&) {
            return STATUS_CLOSE_FAILED;
        }
        return STATUS_OK;
    });
}

Status SendCharAck(Link& link, char c) {
    return WithPort(link, [&link, c](ComPort& port) {
        port.DiscardInput();
        port.WriteChar(c);
        return ReadAnswer(link);
    });
}

Status SendFrameAck(Link& link, std::string_view frame) {
    return WithPort(link, [&link, frame](ComPort& port) {
        port.DiscardInput();
        port.WriteString(frame);
        return ReadAnswer(link);
    });
}

Status SendCommand(Link& link, std::string_view command) {
    // Each character is a full exchange with its own answer: a letter with 8 digits takes nine of
    // them, and a failure at the third leaves six unsent.
    for (const char c : command) {
        if (const Status status = SendCharAck(link, c); status != STATUS_OK) {
            return status;
        }
    }
    return STATUS_OK;
}

Status SendParamCommand(Link& link, char letter, std::int64_t value, int digits) {
    // A digit holds four bits: for 2 digits the limit is 256, so 255 goes out as FF and 256 is
    // refused. The 1 is 64 bits wide because 8 digits shift it by 32; digits must stay below 16,
    // as a shift by 64 is undefined.
    const std::uint64_t limit = std::uint64_t{1} << (4 * digits);
    if (value < 0 || static_cast<std::uint64_t>(value) >= limit) {
        return STATUS_BAD_PARAMETER;
    }
    return SendCommand(link, letter + HexDigits(static_cast<std::uint64_t>(value), digits));
}

Status SendCharPollAck(Link& link, char c) {
    return WithPort(link, [&link, c](ComPort& port) {
        port.DiscardInput();
        port.WriteChar(c);
        port.SetReadConstant(kPollPauseMs);
        std::uint8_t answer = 0;
        // InputCount is asked first, so the waiting is done by the clock and not by a read. An
        // answer found at the third look has cost two pauses, 200 ms.
        for (std::uint32_t poll = 0; poll < kPollCount; ++poll) {
            if (port.InputCount() > 0) {
                answer = port.ReadChar();
                break;
            }
            link.clock->SleepMs(kPollPauseMs);
        }
        // Zero stands for no answer here, so a received 0x00 cannot be told apart from silence;
        // SendCharAck reports that byte as STATUS_NOT_ACK.
        return answer == 0 ? STATUS_ACK_TIMEOUT : AnswerStatus(answer);
    });
}

Status QueryReply(Link& link, std::string_view command, std::string& reply) {
    return WithPort(link, [command, &reply](ComPort& port) {
        // front() on an empty view is undefined, so this is settled before the port is touched.
        if (command.empty()) {
            return STATUS_REPLY_FAILED;
        }
        port.DiscardInput();
        port.WriteChar(command.front());
        port.SetReadConstant(kReplyByteMs);
        std::string line;
        try {
            line = port.ReadUntil(kReplyEnd, kMaxReplyChars);
        } catch (const PortTimeout&) {
            return STATUS_REPLY_FAILED;
        }
        // A read that stopped at the character limit also returns normally, so the last character
        // decides whether the reply is whole.
        if (line.empty() || line.back() != kReplyEnd) {
            return STATUS_REPLY_FAILED;
        }
        reply = std::move(line);
        return STATUS_OK;
    });
}

} // namespace marbek
