#include "InfoCommand.h"

#include "app/ImageInfo.h"
#include "core/Digits.h"
#include "core/PrintableText.h"

#include <cstdint>
#include <iostream>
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

std::string Extent(std::uint64_t first, std::uint64_t size) {
    return HexText(first, 4) + "-" + HexText(first + size - 1, 4) + " (" + std::to_string(size) +
           " bytes)";
}

std::string SpanLine(const std::string& label, const SpanInfo& span) {
    if (span.size == 0) {
        return label + ": empty (0 bytes)";
    }
    const std::string head = label + " " + Extent(span.start, span.size) + ": ";
    if (!span.sums) {
        return head + "past the end of the 64 KB image";
    }
    return head + "CRC16 " + HexText(span.sums->crc16, 4) + "  CRC32 " +
           HexText(span.sums->crc32, 8) + "  Sum16 " + HexText(span.sums->sum16, 4);
}

void PrintRanges(const std::vector<AddressRange>& ranges) {
    if (ranges.empty()) {
        std::cout << "Ranges: No data\n";
        return;
    }
    std::uint64_t written = 0;
    for (const AddressRange& range : ranges) {
        written += range.Size();
    }
    std::cout << "Ranges: " << ranges.size() << " (" << written << " bytes written)\n";
    for (const AddressRange& range : ranges) {
        std::cout << "Range: " << Extent(range.first, range.Size()) << '\n';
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
        std::cerr << "marbek-cli: " << FileNamePart(args.file)
                  << ": the file changed while it was read; run info again\n";
        return 1;
    }
    if (address.lane) {
        std::cout << "Lane " << *address.lane << " of " << address.split << '\n';
    }
    PrintRanges(info.written);
    for (const ElfSection& section : info.sections) {
        std::cout << "Section " << PrintableText(section.name) << " "
                  << Extent(section.address, section.size) << '\n';
    }
    const std::string eprom = address.split > 1 && !address.lane
                                  ? std::to_string(address.split) + " x " + args.type
                                  : args.type;
    std::cout << SpanLine("Send span", info.send) << '\n'
              << SpanLine("Capacity " + eprom, info.capacity) << '\n';
    if (!report.Loaded()) {
        PrintLoadProblem(report, args.file);
        return 1;
    }
    return 0;
}

} // namespace marbek::cli
