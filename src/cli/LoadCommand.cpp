#include "LoadCommand.h"

#include "ChecksumOption.h"
#include "ConsoleOutput.h"
#include "DumpLine.h"
#include "LaneLines.h"
#include "core/Digits.h"
#include "core/EpromTypes.h"
#include "core/HexDump.h"
#include "core/IntText.h"
#include "core/PrintableText.h"
#include "core/Utf8Path.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace marbek::cli {
namespace {

// Serves both the --type check and ApplyTypeVariable, so the command line and the environment
// accept the same names.
std::vector<std::string> EpromTypeNames() {
    std::vector<std::string> names;
    for (const EpromType& type : EpromTypes()) {
        names.emplace_back(type.name);
    }
    return names;
}

std::string JoinedNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        // The separator goes in front of each name but the first, so there is none to strip at the
        // end: "a" and "b" give "a, b".
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined;
}

// Why text is no EPROM type, or empty when it is one.
std::string EpromTypeProblem(const std::string& text) {
    if (EpromIndexForName(text)) {
        return {};
    }
    return "'" + PrintableText(text) + "' is not an EPROM type (" + JoinedNames(EpromTypeNames()) +
           ", or as CMOS parts are marked: 27C16 to 27C512)";
}

// A type as the user typed it (27C256 as well as 27256) as its own name
// (27256), so that every line names it alike.
std::string EpromTypeName(const std::string& text) {
    return std::string(EpromTypeForIndex(EpromIndexForName(text).value_or(-1)).name);
}

// ".hex, .ihx, ..., .bin": every extension a reader is chosen by.
std::string ExtensionList() {
    std::vector<std::string> extensions;
    for (const std::string_view ext : ExtensionsOf(ReaderKind::None)) {
        extensions.emplace_back(ext);
    }
    return JoinedNames(extensions);
}

void PrintDump(ConstImageSpan buffer) {
    for (std::size_t row = 0; row < DumpRowCount(buffer.size()); ++row) {
        Out().Print(LineItem(DumpLine(MakeDumpRow(buffer, row))));
    }
}

bool IsWarning(const LoadReport& report, const std::string& line) {
    return std::find(report.warnings.begin(), report.warnings.end(), line) != report.warnings.end();
}

} // namespace

std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so the default applies instead of an error
    // about an empty value.
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    // Copied, because a later change to the environment may overwrite what getenv points to.
    return std::string(value);
}

void AddImageFileOptions(CLI::App& command, LoadArgs& args) {
    command
        .add_option_function<std::string>(
            "FILE",
            // The one place the argument's text becomes the path every later step takes.
            [&args](const std::string& text) { args.file = PathFromUtf8(text); },
            "file to load (" + ExtensionList() + "; any other name is read by its content)")
        ->required();
    command
        .add_option("--type", args.type,
                    "EPROM type: " + JoinedNames(EpromTypeNames()) +
                        ", or as CMOS parts are marked (27C256) (default: $MARBEK_TYPE, else "
                        "27512)")
        ->transform(CLI::Validator(
            [](std::string& text) {
                std::string problem = EpromTypeProblem(text);
                if (problem.empty()) {
                    text = EpromTypeName(text);
                }
                return problem;
            },
            "TYPE"));
    const CLI::Option* offset =
        command
            .add_option("--offset", args.offset,
                        "load offset of a binary file: 4096, $1000, 0x1000")
            ->capture_default_str()
            ->check(CLI::Validator(
                [](const std::string& text) {
                    return TryStrToInt(text) ? std::string()
                                             : "'" + PrintableText(text) + "' is not a number";
                },
                "OFFSET"));
    command
        .add_option("--format", args.format,
                    "read FILE as this format, whatever its name and content")
        ->check(CLI::IsMember(ReaderNames()));
    AddBaseAndSplitOptions(command, args.address);
    AddChecksumOption(command, args);
    // Record files carry their own addresses: an offset given with one would
    // be silently ignored, and the user believe the image moved.
    command.callback([&args, offset] {
        if (offset->count() > 0 &&
            ReadsRecords(args.checked->ReaderFor(args.file, ReaderForName(args.format)))) {
            throw CLI::ValidationError("--offset", "applies to binary files only, not to " +
                                                       ShownName(FileNamePart(args.file)));
        }
    });
}

void ApplyTypeVariable(const CLI::App& command, LoadArgs& args) {
    const std::optional<std::string> fromEnv = EnvironmentValue(kTypeVariable);
    if (!fromEnv || command.count("--type") > 0) {
        return;
    }
    if (const std::string problem = EpromTypeProblem(*fromEnv); !problem.empty()) {
        throw CLI::ValidationError(kTypeVariable, problem);
    }
    args.type = EpromTypeName(*fromEnv);
}

void AddLoadOptions(CLI::App& command, LoadArgs& args) {
    AddImageFileOptions(command, args);
    // Kept apart from the file options because info takes no --image and works on the image number
    // LoadArgs starts with.
    command.add_option("--image", args.image, "image number")
        ->check(CLI::IsMember({1, 2}))
        ->capture_default_str();
}

CLI::App* AddLoadCommand(CLI::App& app, LoadArgs& args) {
    CLI::App* load =
        app.add_subcommand("load", "Load an Intel HEX, Motorola S-record, ELF or binary file "
                                   "into an image and print what the window's memo "
                                   "would show");
    AddLoadOptions(*load, args);
    AddLaneOption(*load, args.address);
    load->add_flag("--dump", args.dump,
                   "print the hex dump of the image (with --lane: of the lane) after loading");
    return load;
}

LoadOptions LoadOptionsFor(const LoadArgs& args) {
    LoadOptions options{EpromIndexForName(args.type).value_or(-1), args.offset, true};
    options.format = ReaderForName(args.format);
    options.base = args.address.base;
    options.lanes = args.address.split;
    options.checksum = args.checksum;
    return options;
}

LoadReport LoadAndPrint(ImageSet& images, const LoadArgs& args, bool quiet) {
    const LoadOptions options = LoadOptionsFor(args);
    LoadReport report = LoadImageFile(args.file, images.SlotForEntry(ImageEntryFor(args.image)),
                                      options, args.checked->Take());
    if (!quiet) {
        for (const std::string& line : report.lines) {
            Out().Print(IsWarning(report, line) ? WarningItem(line) : LineItem(line));
        }
    } else {
        // Quiet hides the memo lines, never what the user must be told.
        for (const std::string& warning : report.warnings) {
            PrintWarningLine(warning);
        }
    }
    return report;
}

void NoteLoadSummary(const sMemory& record, const std::filesystem::path& file) {
    Out().NoteSummary({{"file", FileNamePart(file)},
                       {"bytes", std::int64_t{record.ByteCount}},
                       {"crc16", HexText(record.Crc16, 4)}});
}

void PrintLoadProblem(const LoadReport& report, const std::filesystem::path& file,
                      std::string_view suffix) {
    if (const std::string problem = LoadProblemText(report, file); !problem.empty()) {
        PrintStatusLine(problem + std::string(suffix));
    }
}

int RunLoadCommand(const LoadArgs& args) {
    ImageSet images;
    const LoadReport report = LoadAndPrint(images, args);
    const AddressArgs& address = args.address;
    if (address.split > 1 && report.hasData) {
        for (const std::uint32_t lane : ShownLanes(address.split, address.lane)) {
            const LaneImage image = DealImageLane(images, args.image, address.split, lane);
            Out().Print(LineItem(LaneLine(image, address.split, lane)));
            if (args.dump && address.lane) {
                PrintDump(image.Buffer());
            }
        }
    }
    if (args.dump && report.redrawDump && !address.lane) {
        PrintDump(images.Buffer(args.image));
    }
    if (!report.Loaded()) {
        PrintLoadProblem(report, args.file);
        return 1;
    }
    NoteLoadSummary(images.Mem(args.image), args.file);
    return 0;
}

} // namespace marbek::cli
