// The calls the page makes into the C++ (through emscripten's ccall), and
// the calls the C++ makes back into the page (memo lines, progress, the
// Stop button). Each binding turns the page's plain values into the app's
// types and back; the rules stay in app.
#include "PageBindings.h"
#include "WebClock.h"
#include "WebSerialPort.h"
#include "app/About.h"
#include "app/OptionRules.h"
#include "core/EpromTypes.h"
#include "core/HexDump.h"
#include "core/Utf8Path.h"

#include <algorithm>
#include <emscripten.h>
#include <exception>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace marbek::web {
namespace {

EM_JS(void, PageMemoLine, (const char* line), { Module["onMemoLine"](UTF8ToString(line)); });
EM_JS(void, PageProgress, (int percent, int sent, int total),
      { Module["onProgress"](percent, sent, total); });
EM_JS(int, PageStopRequested, (), { return Module["stopRequested"] ? 1 : 0; });

// Where the page's files live: the files the user opens are copied here
// under their own names, and the log files are written here.
constexpr const char* kFilesFolder = "/files";

// What the last command said for the status line.
PageOutcome lastOutcome;

void ToProgressBar(const FrameProgress& progress) {
    PageProgress(progress.percent, static_cast<int>(progress.sent),
                 static_cast<int>(progress.total));
}

bool StopAsked() {
    YieldToPageWhenDue();
    return PageStopRequested() != 0;
}

// Runs a command; what it throws (a failure the layers below did not turn
// into an outcome) reaches the status line rather than the console.
template <typename Command> int Run(Command command) {
    try {
        lastOutcome = command();
    } catch (const std::exception& e) {
        lastOutcome = {e.what(), true};
    }
    return lastOutcome.failed ? 0 : 1;
}

} // namespace

PageSession& Session() {
    static WebClock clock;
    static PageSession session(clock, MakeWebSerialPort());
    return session;
}

const char* Returned(std::string text) {
    static std::string returned;
    returned = std::move(text);
    return returned.c_str();
}

void ToMemo(const std::string& line) {
    PageMemoLine(line.c_str());
}

void SetOutcome(PageOutcome outcome) {
    lastOutcome = std::move(outcome);
}

LoadFields ReadLoadFields(int epromItem, const char* offsetText, int clearMemory,
                          const char* baseText, const char* checksumText) {
    LoadFields fields;
    fields.options = LoadOptions{epromItem, offsetText, clearMemory != 0};
    const BaseFieldReading base = ReadBaseField(baseText);
    fields.options.baseName = "Base address";
    fields.options.base = base.base;
    fields.options.baseRefusal = base.problem;
    const ChecksumFieldReading checksum = ReadChecksumField(checksumText);
    fields.options.checksum = checksum.checksum;
    fields.refusal = checksum.problem;
    return fields;
}

} // namespace marbek::web

using namespace marbek;
using namespace marbek::web;

extern "C" {

// Once, before any other call: the page's files folder, the stop request.
EMSCRIPTEN_KEEPALIVE void marbek_start() {
    mkdir(kFilesFolder, 0755);
    (void)chdir(kFilesFolder);
    Session().SetStopRequest(StopAsked);
}

EMSCRIPTEN_KEEPALIVE const char* marbek_version() {
    return Returned(std::string(ProgramVersion()));
}

// The EPROM type box's items, one a line.
EMSCRIPTEN_KEEPALIVE const char* marbek_eprom_types() {
    std::string names;
    for (const EpromType& type : EpromTypes()) {
        names += std::string(type.name) + "\n";
    }
    return Returned(names);
}

// The status line of the last command, and whether it failed.
EMSCRIPTEN_KEEPALIVE const char* marbek_outcome_text() {
    return Returned(lastOutcome.text);
}
EMSCRIPTEN_KEEPALIVE int marbek_outcome_failed() {
    return lastOutcome.failed ? 1 : 0;
}

// 0: "ORBA simulator", 1: the port the browser granted.
EMSCRIPTEN_KEEPALIVE void marbek_use_port(int kind) {
    Session().UsePort(kind == 1 ? PagePort::WebSerial : PagePort::Simulator);
}

// The EPROM type box item and the reset time that a first visit shows.
EMSCRIPTEN_KEEPALIVE const char* marbek_defaults() {
    const LoadOptions load;
    return Returned(std::to_string(load.epromItemIndex) + "\n" +
                    std::to_string(kDefaultResetTimeMs));
}

// The image of a selector entry (0 for none), whether the entry is an
// image's (one that loads and sends a file), and the log file of its send.
EMSCRIPTEN_KEEPALIVE int marbek_image_for_entry(int entry) {
    return ImageNoForEntry(entry);
}
EMSCRIPTEN_KEEPALIVE int marbek_entry_is_image(int entry) {
    return IsImageEntry(entry) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* marbek_log_file_name(int entry) {
    return Returned(LogFileNameForEntry(entry));
}

// "Open File" for a selector entry with its options; 1 when it loaded.
EMSCRIPTEN_KEEPALIVE int marbek_load(int entry, const char* path, int epromItem,
                                     const char* offsetText, int clearMemory, const char* baseText,
                                     const char* checksumText) {
    return Run([&]() -> PageOutcome {
        const LoadFields fields =
            ReadLoadFields(epromItem, offsetText, clearMemory, baseText, checksumText);
        // A checksum's text that is no checksum would send an image without it.
        if (IsImageEntry(entry) && !fields.refusal.empty()) {
            return {fields.refusal, true};
        }
        return Session().Load(entry, PathFromUtf8(path), fields.options, ToMemo);
    });
}

// What is wrong with a typed checksum; empty when a load may take it.
EMSCRIPTEN_KEEPALIVE const char* marbek_checksum_problem(const char* text) {
    return Returned(ReadChecksumField(text).problem);
}

// The EPROM type box changed for an image: the record takes the type.
EMSCRIPTEN_KEEPALIVE void marbek_set_eprom(int imageNo, int epromItem) {
    ApplyEpromIndex(Session().Images().Mem(imageNo), epromItem);
}

// Rows first .. first + count - 1 of an image's dump, one a line, the
// five cells separated by tabs.
EMSCRIPTEN_KEEPALIVE const char* marbek_dump_rows(int imageNo, int first, int count) {
    const ImageSpan buffer = Session().Images().Buffer(imageNo);
    const auto rows = static_cast<int>(DumpRowCount(buffer.size()));
    std::string text;
    for (int row = std::max(first, 0); row < std::min(first + count, rows); ++row) {
        DumpRow cells = MakeDumpRow(buffer, static_cast<std::size_t>(row));
        cells[DUMP_CHARS] = PrintableDumpChars(cells[DUMP_CHARS]);
        for (int column = 0; column < DUMP_COLUMNS; ++column) {
            text += cells.at(static_cast<std::size_t>(column)) +
                    (column + 1 < DUMP_COLUMNS ? "\t" : "\n");
        }
    }
    return Returned(text);
}

EMSCRIPTEN_KEEPALIVE int marbek_dump_row_count(int imageNo) {
    return static_cast<int>(DumpRowCount(Session().Images().Buffer(imageNo).size()));
}

// What is wrong with a typed reset time; empty when the box may get it.
EMSCRIPTEN_KEEPALIVE const char* marbek_reset_time_problem(const char* text) {
    return Returned(ResetTimeProblem(text));
}

// "Send ORBA" for a selector entry with the option controls' values; 1 when
// it succeeded. A switch entry's controls are its record's switch options.
EMSCRIPTEN_KEEPALIVE int marbek_send(int entry, int reset, const char* resetTime, int verify,
                                     int logging) {
    return Run([&]() -> PageOutcome {
        SendControls controls;
        controls.download.reset = reset != 0;
        controls.download.resetTime = ResetTimeFieldFrom(resetTime);
        controls.download.verify = verify != 0;
        controls.logging = logging != 0;
        if (IsImageEntry(entry) && controls.download.reset) {
            if (std::string problem = ResetTimeProblem(resetTime); !problem.empty()) {
                return {std::move(problem), true};
            }
        }
        ImageSet& images = Session().Images();
        const EntryFields fields = FieldsForEntry(images.Mem(1), images.Mem(2), entry);
        if (fields.kind == EntryKind::Switch) {
            *fields.resetFlag = controls.download.reset ? 1 : 0;
            *fields.logFlag = controls.logging ? 1 : 0;
            if (const auto ms = ReadResetTime(resetTime)) {
                *fields.resetTime = *ms;
            }
        }
        return Session().Send(entry, controls, ToMemo, ToProgressBar);
    });
}

EMSCRIPTEN_KEEPALIVE int marbek_test() {
    return Run([] { return Session().Test(ToMemo); });
}

EMSCRIPTEN_KEEPALIVE int marbek_reset() {
    return Run([] { return Session().Reset(ToMemo); });
}

} // extern "C"
