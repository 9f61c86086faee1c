/*
 * Turns orba-sim's command line into an OrbaSimArgs with the CLI11 library. Plain options are
 * bound straight to fields of the result, while the fault options are first collected as text in a
 * FaultTexts, which AddFaults converts once the whole line has parsed. The converters throw
 * CLI::ValidationError, so a bad fault text ends in the same handler as an error that CLI11 finds
 * itself.
 */
#include "sim/program/OrbaSimArgs.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <string_view>
#include <tuple>
#include <vector>

namespace marbek::sim {
namespace {

// CLI11 gives each kind of error its own exit code; all of them are reduced to this one.
constexpr int kUsageError = 2;

// The whole text must be a decimal number: from_chars skips no spaces and takes no sign, and
// comparing end with the end of the text refuses "12x", where it stops at the x. An empty text and
// a number over 64 bits come back as errors.
std::uint64_t ParseCount(std::string_view text, const std::string& option) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) {
        throw CLI::ValidationError(option,
                                   "'" + std::string(text) + "' is not a byte number from 1 on");
    }
    return value;
}

// Works like ParseCount, except that 0 is valid (no delay) and the limit is 32 bits: 4294967296 is
// refused, not wrapped to 0.
std::uint32_t ParseMs(std::string_view text, const std::string& option) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        throw CLI::ValidationError(option,
                                   "'" + std::string(text) + "' is not a number of milliseconds");
    }
    return value;
}

// The length is counted in bytes, so a character that UTF-8 encodes in several bytes is refused.
// Whether the box knows the command is not checked here.
char ParseCommand(std::string_view text, const std::string& option) {
    if (text.size() != 1) {
        throw CLI::ValidationError(option,
                                   "'" + std::string(text) + "' is not one command character");
    }
    return text.front();
}

// "N:MS" or "C:MS": the trigger and the delay.
std::pair<std::string_view, std::uint32_t> SplitDelay(std::string_view text,
                                                      const std::string& option) {
    // The last colon splits, so a colon can itself be the command: "::50" gives ":" and 50. For
    // ":50" the trigger is empty, which ParseCount and ParseCommand refuse. The returned view
    // points into the caller's text and must not outlive it.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        throw CLI::ValidationError(option,
                                   "'" + std::string(text) + "' is not of the form TRIGGER:MS");
    }
    return {text.substr(0, colon), ParseMs(text.substr(colon + 1), option)};
}

// The fault options as typed, turned into faults once parsing succeeded.
struct FaultTexts {
    // Vectors, so that an option can be given several times; each text becomes a fault of its own.
    std::vector<std::string> nakAt, silentFrom, strayAt, delayAt, noCrAt, hangupAfter;
    std::vector<std::string> nakOn, silentOn, strayOn, delayOn, noCrOn, hangupOn;
    // One value for the whole run: AddFaults copies it into each fault, whatever its kind.
    std::uint32_t strayByte = 0x41;
};

// Faults are appended in the order of the table, not of the command line: "--nak-on V --nak-at 3"
// puts the fault at byte 3 first. When a text is refused, the faults before it are already in the
// vector.
void AddFaults(const FaultTexts& t, std::vector<BoxFault>& faults) {
    // Each option's texts name a byte number or a command, with ":MS" for a
    // delay; the faults keep this order.
    struct Source {
        const std::vector<std::string>& texts;
        const char* option;
        FaultKind kind;
        bool byCommand;
    };
    const Source sources[] = {
        {t.nakAt, "--nak-at", FaultKind::Nak, false},
        {t.silentFrom, "--silent-from", FaultKind::Silent, false},
        {t.strayAt, "--stray-at", FaultKind::Stray, false},
        {t.delayAt, "--delay-at", FaultKind::Delay, false},
        {t.noCrAt, "--no-cr-at", FaultKind::NoCr, false},
        {t.hangupAfter, "--hangup-after", FaultKind::HangUp, false},
        {t.nakOn, "--nak-on", FaultKind::Nak, true},
        {t.silentOn, "--silent-on", FaultKind::Silent, true},
        {t.strayOn, "--stray-on", FaultKind::Stray, true},
        {t.delayOn, "--delay-on", FaultKind::Delay, true},
        {t.noCrOn, "--no-cr-on", FaultKind::NoCr, true},
        {t.hangupOn, "--hangup-on", FaultKind::HangUp, true},
    };
    for (const Source& source : sources) {
        const std::string option = source.option;
        for (const std::string& text : source.texts) {
            BoxFault fault{source.kind};
            // The cast loses nothing, because the range check on --stray-byte has already limited
            // the value to 0 to 255.
            fault.strayByte = static_cast<std::uint8_t>(t.strayByte);
            std::string_view trigger = text;
            if (source.kind == FaultKind::Delay) {
                // Cuts ":MS" off, so that the code below sees a bare trigger for a delay as for
                // the other kinds.
                std::tie(trigger, fault.delayMs) = SplitDelay(text, option);
            }
            // Only one of command and atByte is set; the other keeps its default from BoxFault.
            if (source.byCommand) {
                fault.command = ParseCommand(trigger, option);
            } else {
                fault.atByte = ParseCount(trigger, option);
            }
            faults.push_back(fault);
        }
    }
}

} // namespace

std::optional<int> ParseOrbaSimArgs(int argc, char** argv, OrbaSimArgs& args) {
    CLI::App app{"orba-sim: a simulated ORBA EPROM emulator on a pseudo-terminal.\n"
                 "Prints the device path as its first line, then serves until SIGINT or SIGTERM.\n"
                 "Byte numbers N count the bytes received from 1."};
    app.set_version_flag("--version", "orba-sim " MARBEK_VERSION);

    BoxOptions& box = args.box;
    std::string status;
    app.add_option("--firmware", box.firmware, "reply line of '1' and '2' (31 characters)")
        ->capture_default_str();
    app.add_option("--crystal", box.crystal, "reply line of 'Q'")->capture_default_str();
    // The text goes to a local first, because an empty reply line is a valid choice: only the
    // option's count tells --status "" from no --status at all.
    const CLI::Option* statusOption = app.add_option(
        "--status", status, "reply line of 'U', may be empty (default: the box's own state)");
    app.add_option("--verify-delay", box.verifyDelayMs, "ms before the answer to 'V'")
        ->capture_default_str();
    app.add_flag("--pace", box.pace, "emulate the line speed (8N2 at --baud)");
    app.add_flag("--double-ack", box.doubleAck,
                 "answer every ACK twice (a late, stale ACK before each answer)");
    app.add_option("--baud", box.baudRate, "line speed for --pace")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);

    // The options keep references to these vectors and fill them during parse, so t has to live
    // until then.
    FaultTexts t;
    app.add_option("--nak-at", t.nakAt, "NAK instead of the first answer from byte N on")
        ->type_name("N");
    app.add_option("--silent-from", t.silentFrom, "answer nothing from byte N on")->type_name("N");
    app.add_option("--stray-at", t.strayAt,
                   "stray byte instead of the first ACK/NAK from byte N on")
        ->type_name("N");
    app.add_option("--delay-at", t.delayAt, "delay the first answer from byte N on by MS")
        ->type_name("N:MS");
    app.add_option("--no-cr-at", t.noCrAt, "drop the CR of the first query reply from byte N on")
        ->type_name("N");
    app.add_option("--hangup-after", t.hangupAfter, "close the device after byte N")
        ->type_name("N");
    app.add_option("--nak-on", t.nakOn, "NAK instead of the answer to command C")->type_name("C");
    app.add_option("--silent-on", t.silentOn, "answer nothing from command C on")->type_name("C");
    app.add_option("--stray-on", t.strayOn, "stray byte instead of the ACK/NAK of command C")
        ->type_name("C");
    app.add_option("--delay-on", t.delayOn, "delay the answer to command C by MS")
        ->type_name("C:MS");
    app.add_option("--no-cr-on", t.noCrOn, "reply to query C without CR")->type_name("C");
    app.add_option("--hangup-on", t.hangupOn, "close the device when command C arrives")
        ->type_name("C");
    app.add_option("--stray-byte", t.strayByte, "the stray byte (0 to 255, 0x.. for hex)")
        ->capture_default_str()
        ->check(CLI::Range(0, 255));

    app.add_option("--link", args.link, "make a symbolic link PATH to the device (removed at exit)")
        ->type_name("PATH");
    app.add_option("--sram-out", args.sramOut, "write the 128 KB SRAM to FILE at exit")
        ->type_name("FILE");
    app.add_option("--transcript-out", args.transcriptOut,
                   "write the received bytes to FILE at exit")
        ->type_name("FILE");

    try {
        // --help and --version also leave parse as exceptions derived from ParseError, for which
        // exit prints the text and returns 0.
        app.parse(argc, argv);
        if (statusOption->count() > 0) {
            box.status = status;
        }
        // Stays inside the try block, so that a text such as "--nak-at 0" is reported as a usage
        // error.
        AddFaults(t, box.faults);
    } catch (const CLI::ParseError& e) {
        const int exitStatus = app.exit(e);
        return exitStatus == 0 ? 0 : kUsageError;
    }
    return std::nullopt;
}

} // namespace marbek::sim
