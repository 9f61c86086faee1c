/*
 * Plays the box's side of a dialogue from memory, with one read position in the answers and one
 * count of I/O calls. Reads, writes, DTR changes and InputCount go through Io, which requires an
 * open port and decides whether the device is still there; Open and Close are not counted.
 */
#include "ScriptedPort.h"

#include "FuzzCheck.h"

namespace marbek::fuzz {

ScriptedPort::ScriptedPort(std::string_view answers, PortFailures failures)
    : answers_(answers), failures_(failures) {}

void ScriptedPort::Open() {
    if (open_) {
        return;
    }
    if (failures_.open) {
        throw PortError("cannot open " + name_);
    }
    open_ = true;
    ++opens_;
}

void ScriptedPort::Close() {
    if (!open_) {
        return;
    }
    // Cleared before the throw, so the port reads as closed even when Close fails.
    open_ = false;
    if (failures_.close) {
        throw PortError("cannot close " + name_);
    }
}

void ScriptedPort::Io() {
    FUZZ_CHECK(open_);
    ++ioCalls_;
    // With vanishAfter at 16, call 16 still works; call 17 and those after it throw.
    if (failures_.vanishAfter != 0 && ioCalls_ > failures_.vanishAfter) {
        throw PortError("device disconnected");
    }
}

void ScriptedPort::WriteChar(char c) {
    FUZZ_CHECK(open_);
    written_ += c;
    Io();
}

void ScriptedPort::WriteString(std::string_view text) {
    FUZZ_CHECK(open_);
    written_ += text;
    strings_.emplace_back(text);
    Io();
}

std::uint8_t ScriptedPort::ReadChar() {
    Io();
    if (next_ == answers_.size()) {
        ++timeoutCount_;
        throw PortTimeout("no answer");
    }
    return static_cast<std::uint8_t>(answers_[next_++]);
}

std::string ScriptedPort::ReadUntil(char terminator, std::size_t maxLength) {
    std::string line;
    // Each character costs one I/O call. A timeout or a vanished device midway throws, and the
    // part already read is lost to the caller.
    while (line.size() < maxLength) {
        const char c = static_cast<char>(ReadChar());
        line += c;
        if (c == terminator) {
            break;
        }
    }
    return line;
}

std::size_t ScriptedPort::InputCount() {
    Io();
    return answers_.size() - next_;
}

void ScriptedPort::ClearDTR() {
    Io();
    if (failures_.dtr) {
        throw PortError("no DTR line");
    }
}

void ScriptedPort::SetDTR() {
    Io();
    if (failures_.dtr) {
        throw PortError("no DTR line");
    }
}

} // namespace marbek::fuzz
