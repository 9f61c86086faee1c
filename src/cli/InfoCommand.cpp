#include "InfoCommand.h"

#include "CommandOutput.h"
#include "ConsoleOutput.h"
#include "app/ImageInfo.h"
#include "core/Digits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace marbek::cli {
namespace {

constexpr const char* kInfoFooter =
    "After the load lines (as `load` prints them), info prints:\n"
    "  Ranges: N (B bytes written)       or  Ranges: No data\n"
    "  Range: 0xFIRST-0xLAST (N bytes)   one line per gap-free run of bytes the file writes\n"
    "  Section NAME 0xFIRST-0xLAST (N bytes)  an ELF file's sections that land in the EPROM\n"
    "  Send span 0xFIRST-0xLAST (N bytes): CRC16 0xHHHH  CRC32 0xHHHHHHHH  Sum16 0xHHHH\n"
    "  Capacity TYPE 0x0000-0xLAST (N bytes): CRC16 0xHHHH  CRC32 0xHHHHHHHH  Sum16 0xHHHH\n"
    "The send span is what `send` transmits: from the lowest to the highest address\n"
    "loaded, gaps 0xFF. The capacity is the whole EPROM of --type from address 0,\n"
    "0xFF wherever the file has no data. CRC16 is the box's CRC-16/ARC, CRC32 the\n"
    "one zip uses, Sum16 the sum of the bytes modulo 65536. A send span that is\n"
    "empty reads \"Send span: empty (0 bytes)\"; one that leaves the 64 KB image\n"
    "(a send refuses it) has \"past the end of the 64 KB image\" for its checksums.\n"
    "These lines follow whenever the file was read, also after a failed or partial\n"
    "load (a bad record, data over the capacity or past 0xFFFF): they then describe\n"
    "what the image holds. A file that changes while info reads it (twice, to tell\n"
    "written bytes from gaps) gets an error instead of these lines.\n"
    "With --split N --lane K, these lines describe lane K alone (bytes K, K+N, ...\n"
    "of the image, at lane addresses), after a line \"Lane K of N\", and the\n"
    "capacity is one EPROM's; the Section lines are left out.\n"
    "With --checksum, they describe the image with the checksum written (its\n"
    "bytes among those written, the send span widened to cover its range).\n"
    "Exit status: 0 for a good load, 1 otherwise.";

// The last address is inclusive: first 0x1000 with size 4096 gives 0x1000-0x1FFF. size must be at
// least 1, since 0 + 0 - 1 would wrap to the largest 64-bit value; SpanLine returns early for an
// empty span.
std::string Extent(std::uint64_t first, std::uint64_t size) {
    return HexText(first, 4) + "-" + HexText(first + size - 1, 4) + " (" + std::to_string(size) +
           " bytes)";
}

// What Extent says, as fields.
std::vector<JsonField> ExtentFields(std::uint64_t first, std::uint64_t size) {
    return {{"first", HexText(first, 4)},
            {"last", HexText(first + size - 1, 4)},
            {"bytes", static_cast<std::int64_t>(size)}};
}

// A "Send span" or "Capacity" line: a "checksum" item "of" what.
OutputItem SpanItem(const std::string& label, const std::string& of, const SpanInfo& span) {
    OutputItem item{"checksum", {}, {{"of", of}}};
    if (span.size == 0) {
        item.text = label + ": empty (0 bytes)";
        item.fields.push_back({"bytes", std::int64_t{0}});
        return item;
    }
    const std::vector<JsonField> extent = ExtentFields(span.start, span.size);
    item.fields.insert(item.fields.end(), extent.begin(), extent.end());
    const std::string head = label + " " + Extent(span.start, span.size) + ": ";
    if (!span.sums) {
        item.text = head + "past the end of the 64 KB image";
        item.fields.push_back({"past_end", true});
        return item;
    }
    item.text = head + "CRC16 " + HexText(span.sums->crc16, 4) + "  CRC32 " +
                HexText(span.sums->crc32, 8) + "  Sum16 " + HexText(span.sums->sum16, 4);
    item.fields.insert(item.fields.end(), {{"crc16", HexText(span.sums->crc16, 4)},
                                           {"crc32", HexText(span.sums->crc32, 8)},
                                           {"sum16", HexText(span.sums->sum16, 4)}});
    return item;
}

void PrintRanges(const std::vector<AddressRange>& ranges) {
    if (ranges.empty()) {
        Out().Print(LineItem("Ranges: No data"));
        return;
    }
    std::uint64_t written = 0;
    for (const AddressRange& range : ranges) {
        written += range.Size();
    }
    Out().Print(LineItem("Ranges: " + std::to_string(ranges.size()) + " (" +
                         std::to_string(written) + " bytes written)"));
    for (const AddressRange& range : ranges) {
        Out().Print({"range", "Range: " + Extent(range.first, range.Size()),
                     ExtentFields(range.first, range.Size())});
    }
}

void PrintSections(const std::vector<ElfSection>& sections) {
    for (const ElfSection& section : sections) {
        OutputItem item{"section", SectionLine(section), {{"name", section.name}}};
        const std::vector<JsonField> extent = ExtentFields(section.address, section.size);
        item.fields.insert(item.fields.end(), extent.begin(), extent.end());
        Out().Print(item);
    }
}

} // namespace

CLI::App* AddInfoCommand(CLI::App& app, LoadArgs& args) {
    CLI::App* info =
        app.add_subcommand("info", "Load a file and print the address ranges it writes and its "
                                   "CRC-16, CRC-32 and 16-bit sum");
    AddImageFileOptions(*info, args);
    AddLaneOption(*info, args.address);
    info->footer(kInfoFooter);
    return info;
}

int RunInfoCommand(const LoadArgs& args) {
    ImageSet images;
    const LoadReport report = LoadAndPrint(images, args);
    // A file that did not open has nothing to describe: checksums of an
    // erased EPROM would only look like an answer.
    if (report.outcome == LoadOutcome::NotRun || report.NotOpened()) {
        PrintLoadProblem(report, args.file);
        return 1;
    }
    const AddressArgs& address = args.address;
    const ImageInfo info =
        DescribeLoad(args.file, LoadOptionsFor(args), report, images.Mem(args.image),
                     images.Buffer(args.image), address.lane);
    if (!info.sameContent) {
        PrintStatusLine(FileNamePart(args.file) + ": the file changed while it was read; run info "
                                                  "again");
        return 1;
    }
    if (address.lane) {
        Out().Print(LineItem("Lane " + std::to_string(*address.lane) + " of " +
                             std::to_string(address.split)));
    }
    PrintRanges(info.written);
    PrintSections(info.sections);
    const std::string eprom = address.split > 1 && !address.lane
                                  ? std::to_string(address.split) + " x " + args.type
                                  : args.type;
    Out().Print(SpanItem("Send span", "send span", info.send));
    OutputItem capacity = SpanItem("Capacity " + eprom, "capacity", info.capacity);
    capacity.fields.insert(capacity.fields.begin() + 1, {"eprom", eprom});
    Out().Print(capacity);
    if (!report.Loaded()) {
        PrintLoadProblem(report, args.file);
        return 1;
    }
    NoteLoadSummary(images.Mem(args.image), args.file);
    return 0;
}

} // namespace marbek::cli
