#pragma once

#include "ImageLoad.h"
#include "core/Memory.h"
#include "link/DialogueResult.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace marbek {

// One line that tells how the last command ended, for the window's status
// line; the memo keeps the whole story. A failure reads as the command
// line's last line says it (FailureText), so that both front ends use the
// same words.

// A device dialogue: `done` when it succeeded ("Connection test ok"),
// "<what> cancelled" when stopped, otherwise FailureText.
[[nodiscard]] std::string DialogueOutcomeText(const DialogueResult& result, std::string_view what,
                                              std::string_view done);

// "Test ORBA Con" and "Reset ORBA": "Connection test ok" and "Box reset"
// when they succeeded, otherwise as DialogueOutcomeText says.
[[nodiscard]] std::string TestOutcomeText(const DialogueResult& result);
[[nodiscard]] std::string ResetOutcomeText(const DialogueResult& result);

// How "Send ORBA" for a selector entry ended, result its DialogueResult: a
// failure as DialogueOutcomeText says ("Send cancelled", ...); a half
// switch "Memory half switched"; an image's send SendSummaryText of the
// entry's record, ms the send's time.
[[nodiscard]] std::string SendOutcomeText(const DialogueResult& result, int entry,
                                          const sMemory& record, std::uint32_t ms);

// A send of an image that succeeded: "Sent 4096 bytes in 420 ms, CRC16 0x1234".
[[nodiscard]] std::string SendSummaryText(const sMemory& record, std::uint32_t ms);

// An open or reload of path: its problem (LoadProblemText); for a load
// with warnings the first of them ("rom.hex: Warning: data at ..."), so that
// a status line too narrow for all of it still shows its first words; with a
// checksum written, what a send will carry: "rom.hex: checksum neg8 0x3A at
// 0x1FFF, 8192 bytes to send, CRC16 0x1234"; otherwise "rom.hex: 4096 bytes
// loaded, CRC16 0x1234".
[[nodiscard]] std::string LoadOutcomeText(const LoadReport& report,
                                          const std::filesystem::path& path, const sMemory& record);

} // namespace marbek
