#pragma once

#include "AddressOptions.h"
#include "CheckedFile.h"
#include "app/ImageLoad.h"
#include "app/ImageSet.h"
#include "core/ChecksumRequest.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace marbek::cli {

// What a load needs from the command line.
struct LoadArgs {
    std::filesystem::path file; // FILE, as the system names it (PathFromUtf8 of the argument)
    int image = 1;
    std::string type = "27512"; // --type, else MARBEK_TYPE, else this; a type's own name
                                // (27256 for 27C256)
    std::string offset = "0";
    AddressArgs address;
    std::string format; // --format: a reader's name (ReaderNames); empty: by name, then content
    std::optional<ChecksumRequest> checksum; // --checksum
    bool dump = false;
    // FILE as the option checks opened it, for the first load (shared: a load
    // reads the arguments as they are, and takes it from there).
    std::shared_ptr<CheckedFile> checked = std::make_shared<CheckedFile>();
};

// The environment variables that stand in for --type and --port when they
// are not given.
inline constexpr const char* kTypeVariable = "MARBEK_TYPE";
inline constexpr const char* kPortVariable = "MARBEK_PORT";

// The value of an environment variable; nothing when it is unset or empty.
[[nodiscard]] std::optional<std::string> EnvironmentValue(const char* name);

// Adds FILE, --type, --offset, --format, --base, --split and --checksum to a subcommand.
void AddImageFileOptions(CLI::App& command, LoadArgs& args);

// After parsing: MARBEK_TYPE when --type was not given to command. Throws
// CLI::ValidationError, naming the variable, when it is no EPROM type.
void ApplyTypeVariable(const CLI::App& command, LoadArgs& args);

// Adds FILE, --type, --offset, --format and --image to a subcommand.
void AddLoadOptions(CLI::App& command, LoadArgs& args);

// Adds the `load` subcommand (the load options and --dump).
CLI::App* AddLoadCommand(CLI::App& app, LoadArgs& args);

// The option controls a load of args reads: its EPROM type, offset, format,
// base, lanes and checksum, clear memory on.
[[nodiscard]] LoadOptions LoadOptionsFor(const LoadArgs& args);

// Loads args.file into its image of `images` and prints the memo lines of
// an open to stdout; when quiet, only its warnings, on stderr ("marbek-cli:
// Warning: ...").
[[nodiscard]] LoadReport LoadAndPrint(ImageSet& images, const LoadArgs& args, bool quiet = false);

// What a good load of file says as fields for its "result": "file" (the
// name without its folder), "bytes" and "crc16" ("0x224F"), as its lines.
void NoteLoadSummary(const sMemory& record, const std::filesystem::path& file);

// What is wrong with the load of file, as the last line on stderr
// ("marbek-cli: rom.hex: no data" and suffix); nothing for a good load with data.
void PrintLoadProblem(const LoadReport& report, const std::filesystem::path& file,
                      std::string_view suffix = {});

// Runs `load`: LoadAndPrint into fresh images, then the dump when asked.
// Returns the exit status: 0 for a good load, 1 for anything else.
[[nodiscard]] int RunLoadCommand(const LoadArgs& args);

} // namespace marbek::cli
