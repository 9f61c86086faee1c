#pragma once

#include "core/ChecksumRequest.h"
#include "core/Memory.h"
#include "link/DownloadImage.h"
#include "link/Link.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marbek {

// The option panel's rules that are not about widgets: which record fields
// the controls of a selector entry edit, how a stored reset time is shown,
// which typed reset times are stored, which EPROM type box item a record
// shows, and when the port box names an interface. The window applies them
// in its own order (the order matters there: see TForm1::ApplyImageOptions).

// The one range of a reset time, in ms, wherever one is met: what the reset
// time field takes, what a send sends, what the command line's --reset
// takes, and what a stored time must hold to be shown as it is.
inline constexpr std::int32_t kMinResetTime = 1;
inline constexpr std::int32_t kMaxResetTime = 500;
// What a stored reset time outside the range becomes when its entry is shown.
inline constexpr std::int32_t kFallbackResetTime = kDefaultResetTimeMs;

[[nodiscard]] bool IsResetTime(std::int32_t ms) noexcept;

// A reset time typed as text (the field, --reset), read as the box gets
// it: decimal digits that make a time within kMinResetTime..kMaxResetTime;
// nothing for any other text. No sign, no blanks, no hexadecimal: the box
// gets exactly the number the user sees.
[[nodiscard]] std::optional<std::int32_t> ReadResetTime(std::string_view text);

// What is wrong with a reset time typed as text: empty when ReadResetTime
// reads it, otherwise one phrase that quotes the text: "'999' is not a
// reset time of 1 to 500 ms".
[[nodiscard]] std::string ResetTimeProblem(std::string_view text);

// The reset time field's text as a send carries it: the number it holds,
// read as the integer text conversion reads it (StrToInt), or the text
// itself when it holds none, for the reset step's error line.
[[nodiscard]] ResetTimeField ResetTimeFieldFrom(std::string_view text);

// The "Base address" field's text as a load or a send takes it.
struct BaseFieldReading {
    std::optional<std::uint32_t> base; // empty text or 0: none
    // For text that is no address (ParseAddressText): the refusal, "Base
    // address 'E000' is not an address (57344, 0xE000 or $E000)", and why
    // (AddressTextFault); both empty otherwise.
    std::string problem;
    std::string why;

    [[nodiscard]] bool Readable() const noexcept { return problem.empty(); }
};
[[nodiscard]] BaseFieldReading ReadBaseField(std::string_view text);

// The "Checksum" field's text as a load takes it.
struct ChecksumFieldReading {
    std::optional<ChecksumRequest> checksum; // empty text: none
    // For text that is no checksum (ParseChecksumText): the refusal,
    // "Checksum 'neg9@0x1FFF' is not a checksum: KIND@ADDR ..."; empty otherwise.
    std::string problem;

    [[nodiscard]] bool Readable() const noexcept { return problem.empty(); }
};
[[nodiscard]] ChecksumFieldReading ReadChecksumField(std::string_view text);

// The offset typed for the next binary load, when it is a number other than
// the offset the shown binary image was loaded with: "Offset 0x1000 applies
// at the next load: F5". Empty when it is the same, or no number (the load
// says so).
[[nodiscard]] std::string PendingOffsetText(std::string_view typed, std::uint32_t loadedOffset);

// An image whose "Send on change" is ticked but whose file has not been
// loaded in this run, so that nothing follows it yet: "Send on change waits
// for demo.hex to be opened or reloaded".
[[nodiscard]] std::string SendOnChangeWaitText(const std::filesystem::path& path);

// What the port box shows when it names no device.
inline constexpr const char* kNoInterfaceText = "no interface found";

enum class EntryKind {
    None,   // no entry selected (-1), or any index outside 0..3
    Image,  // entries 0 and 1: an image buffer, its options and its file
    Switch, // entries 2 and 3: the switch options of Mem1 or Mem2
};

// The record fields that the option controls of one selector entry show and
// edit. Every pointer borrows a field of mem1 or mem2 (or is nullptr, see
// below), valid for as long as the records live.
struct EntryFields {
    EntryKind kind = EntryKind::None;
    sMemory* record = nullptr;          // Mem1 for entries 0 and 2, Mem2 for 1 and 3
    int imageNo = 0;                    // buffer the dump shows: 1 or 2; 0 for no entry
    std::uint32_t* verify = nullptr;    // "ORBA Verify": Verify; nullptr for switch entries
    std::uint32_t* logFlag = nullptr;   // "Logfile": LogFile, or MirLog for a switch entry
    std::uint32_t* resetFlag = nullptr; // "Target Reset": Reset, or MirReset
    std::int32_t* resetTime = nullptr;  // "Resettime in ms": ResetTime, or MirResetTime
};

// The fields of entry 0..3; every pointer is nullptr for any other entry.
[[nodiscard]] EntryFields FieldsForEntry(sMemory& mem1, sMemory& mem2, int entry) noexcept;

// The image whose buffer the dump shows when the window is activated:
// image 1 for entries 0 and 2, image 2 for every other index (entries 1 and
// 3, and no entry).
[[nodiscard]] int DumpImageAtActivation(int entry) noexcept;

// The reset time shown for a stored time: the time itself when IsResetTime,
// otherwise kFallbackResetTime, which the window also writes back into the
// record.
[[nodiscard]] std::int32_t ShownResetTime(std::int32_t stored) noexcept;

// Whether a typed reset time is stored at once: IsResetTime. Others stay
// typed but leave the record unchanged (ticking "Target Reset" stores them
// anyway, showing the entry again corrects them with ShownResetTime, and a
// send refuses them).
[[nodiscard]] bool StoresTypedResetTime(std::int32_t typed) noexcept;

// The EPROM type box item a record's type selects when its entry is shown:
// empty for type 0 (the box keeps its selection), the item 0..5 for types
// 1..6, and -1 (no item selected) for any other stored value.
[[nodiscard]] std::optional<int> EpromItemForType(std::uint32_t epromType) noexcept;

// The port box as the link sees it. The box is editable: a device path typed
// by hand names the interface as well as a listed entry does. Its text is
// taken as it stands (no trimming); the empty text and kNoInterfaceText name
// none (itemIndex -1, which the link reports as STATUS_NO_INTERFACE).
// itemIndex is the box's current item, or 0 for a typed path that is in no
// item's place (itemIndex below 0).
[[nodiscard]] PortChoice PortChoiceFromBox(int currentItem, const std::string& text);

} // namespace marbek
