#include "ChecksumOption.h"

#include "LoadCommand.h"
#include "app/ImageChecksum.h"
#include "core/Checksum.h"

namespace marbek::cli {

void AddChecksumOption(CLI::App& command, LoadArgs& args) {
    command
        .add_option_function<std::string>(
            "--checksum",
            [&args](const std::string& text) {
                args.checksum = ParseChecksumText(text);
                if (!args.checksum) {
                    throw CLI::ValidationError("--checksum", NotAChecksumText(text));
                }
            },
            "write a checksum into the image after loading (after --base, before --split): "
            "KIND@ADDR[:FROM-TO] over EPROM addresses FROM to TO (default: the whole EPROM), "
            "gaps as 0xFF; KIND " +
                ChecksumKindNames() + ", -le after a wider kind for little-endian (neg8@0x1FFF, " +
                "sum16-le@0x7FFE)")
        ->type_name("KIND@ADDR[:FROM-TO]");
}

void CheckChecksumOption(const LoadArgs& args) {
    if (!args.checksum) {
        return;
    }
    if (const std::string problem = ChecksumProblem(*args.checksum, LoadOptionsFor(args));
        !problem.empty()) {
        throw CLI::ValidationError("--checksum", problem);
    }
}

} // namespace marbek::cli
