#include "AddressOptions.h"

#include "LoadCommand.h"
#include "core/AddressText.h"
#include "core/EpromTypes.h"
#include "core/PrintableText.h"

namespace marbek::cli {

void AddBaseAndSplitOptions(CLI::App& command, AddressArgs& args) {
    command
        .add_option_function<std::string>(
            "--base",
            [&args](const std::string& text) {
                const auto base = ParseAddressText(text);
                // The throw comes before args.base is set, so a bad address leaves it as it was.
                if (!base) {
                    throw CLI::ValidationError("--base", "'" + PrintableText(text) +
                                                             "' is not an address (57344, "
                                                             "0xE000 or $E000)");
                }
                args.base = base;
            },
            "record files: the file address that becomes the EPROM's address 0 "
            "(0xE000 for a 2764 at the top of a 6502's memory)")
        ->type_name("ADDR");
    // 1 is accepted too and equals the default, one undivided image.
    command
        .add_option("--split", args.split,
                    "deal the image to 2 or 4 EPROMs of --type, lane k holding bytes k, k+N, ... "
                    "(16- and 32-bit targets); send: one box each, --port P0,P1[,P2,P3]")
        ->check(CLI::IsMember({1, 2, 4}))
        ->type_name("N");
}

void AddLaneOption(CLI::App& command, AddressArgs& args) {
    command
        .add_option("--lane", args.lane, "with --split: show lane K alone (0 is the even bytes)")
        ->type_name("K");
}

void CheckAddressOptions(const LoadArgs& args) {
    const AddressArgs& address = args.address;
    if (address.base &&
        args.checked->ReaderFor(args.file, ReaderForName(args.format)) == ReaderKind::Binary) {
        throw CLI::ValidationError("--base", "applies to record files (HEX, S-records), not to " +
                                                 ShownName(FileNamePart(args.file)) +
                                                 "; --offset places a binary file");
    }
    if (address.lane && *address.lane >= address.split) {
        throw CLI::ValidationError("--lane",
                                   address.split == 1
                                       ? std::string("needs --split 2 or 4")
                                       : "must be below --split " + std::to_string(address.split));
    }
    const auto index = EpromIndexForName(args.type);
    const std::uint64_t combined =
        std::uint64_t{EpromTypeForIndex(index.value_or(-1)).size} * address.split;
    if (address.split > 1 && combined > kImageSize) {
        throw CLI::ValidationError("--split", std::to_string(address.split) + " x " + args.type +
                                                  " hold more than a 64 KB image; the largest "
                                                  "type with --split " +
                                                  std::to_string(address.split) + " is " +
                                                  (address.split == 2 ? "27256" : "27128"));
    }
}

} // namespace marbek::cli
