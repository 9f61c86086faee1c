#include "LoadCommand.h"

#include "DumpLine.h"
#include "LaneLines.h"
#include "core/EpromTypes.h"
#include "core/HexDump.h"
#include "core/IntText.h"
#include "core/PrintableText.h"

#include <iostream>
#include <vector>

namespace marbek::cli {
namespace {

std::vector<std::string> EpromTypeNames() {
    std::vector<std::string> names;
    for (const EpromType& type : EpromTypes()) {
        names.emplace_back(type.name);
    }
    return names;
}

void PrintDump(ConstImageSpan buffer) {
    for (std::size_t row = 0; row < DumpRowCount(buffer.size()); ++row) {
        std::cout << DumpLine(MakeDumpRow(buffer, row)) << '\n';
    }
}

} // namespace

void AddImageFileOptions(CLI::App& command, LoadArgs& args) {
    command
        .add_option("FILE", args.file,
                    "file to load (.hex, .ihx, .s19, .s28, .s37, .srec, .mot, .bin)")
        ->required();
    command.add_option("--type", args.type, "EPROM type")
        ->check(CLI::IsMember(EpromTypeNames()))
        ->capture_default_str();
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
    AddBaseAndSplitOptions(command, args.address);
    // Record files carry their own addresses: an offset given with one would
    // be silently ignored, and the user believe the image moved.
    command.callback([&args, offset] {
        if (offset->count() > 0 && ReadsRecords(ReaderForPath(args.file))) {
            throw CLI::ValidationError("--offset", "applies to binary (.bin) files only, not to " +
                                                       ShownName(FileNamePart(args.file)));
        }
        CheckAddressOptions(args);
    });
}

void AddLoadOptions(CLI::App& command, LoadArgs& args) {
    AddImageFileOptions(command, args);
    command.add_option("--image", args.image, "image number")
        ->check(CLI::IsMember({1, 2}))
        ->capture_default_str();
}

CLI::App* AddLoadCommand(CLI::App& app, LoadArgs& args) {
    CLI::App* load =
        app.add_subcommand("load", "Load an Intel HEX, Motorola S-record or binary file "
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
    options.base = args.address.base;
    options.lanes = args.address.split;
    return options;
}

LoadReport LoadAndPrint(ImageSet& images, const LoadArgs& args) {
    const LoadOptions options = LoadOptionsFor(args);
    LoadReport report =
        LoadImageFile(args.file, images.SlotForEntry(ImageEntryFor(args.image)), options);
    for (const std::string& line : report.lines) {
        std::cout << line << '\n';
    }
    std::cout.flush();
    return report;
}

void PrintLoadProblem(const LoadReport& report, const std::string& file, std::string_view suffix) {
    if (const std::string problem = LoadProblemText(report, file); !problem.empty()) {
        std::cerr << "marbek-cli: " << problem << suffix << '\n';
    }
}

int RunLoadCommand(const LoadArgs& args) {
    ImageSet images;
    const LoadReport report = LoadAndPrint(images, args);
    const AddressArgs& address = args.address;
    if (address.split > 1 && report.hasData) {
        for (const std::uint32_t lane : ShownLanes(address.split, address.lane)) {
            const LaneImage image = DealImageLane(images, args.image, address.split, lane);
            std::cout << LaneLine(image, address.split, lane) << '\n';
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
    return 0;
}

} // namespace marbek::cli
