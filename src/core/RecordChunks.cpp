#include "RecordChunks.h"

#include "ThreadPlacement.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

namespace marbek {

// What reading a part gave: its stores and how far it got.
struct PartRead {
    std::array<std::uint8_t, kImageSize> image{};
    ImageWriter writer{image};
    std::uint64_t taken = 0; // characters
    std::uint32_t lines = 0;
};

namespace {

// The page is built without threads.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kLoadThreads = false;
#else
constexpr bool kLoadThreads = true;
#endif

constexpr unsigned kMaxThreads = 8; // the load's own included
constexpr unsigned kPartsAThread = 4;
// Below this a part costs more to hand over than it saves.
constexpr std::uint64_t kMinPartBytes = 256 * 1024;
// What a part's reader reads at a time.
constexpr std::size_t kPieceBytes = 64 * 1024;
// A record line and its CR LF: text after what TakePlainRecords took that
// is longer holds a whole line it refused.
constexpr std::size_t kLongestTakenLine = kMaxRecordLineChars + 2;

// The offset of the first line that starts at or after offset (after the
// first LF from offset - 1 on), or empty when none starts within a record
// line's length: a part starting later could take no record there.
std::optional<std::uint64_t> LineStartFrom(const InputFile& input, std::uint64_t offset) {
    std::array<char, kLongestTakenLine> text{};
    const std::size_t got = ReadInputAt(input, offset - 1, text);
    const auto* lf = static_cast<const char*>(std::memchr(text.data(), '\n', got));
    if (lf == nullptr) {
        return std::nullopt;
    }
    return offset + static_cast<std::uint64_t>(lf - text.data());
}

// Reads [start, end) of input a piece at a time through buffer and takes
// its plain records with a fresh parser like parser. Nothing when memory
// runs out: the load then reads the part itself.
std::unique_ptr<PartRead> ReadPart(const InputFile& input, const RecordParser& parser,
                                   std::uint64_t start, std::uint64_t end,
                                   std::vector<char>& buffer) noexcept {
    std::unique_ptr<PartRead> read;
    std::unique_ptr<RecordParser> fresh;
    try {
        buffer.resize(kPieceBytes);
        read = std::make_unique<PartRead>();
        fresh = parser.Fresh();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::uint64_t offset = start;
    std::size_t kept = 0; // a line that the last piece held only the start of
    while (offset < end) {
        const auto room =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - kept, end - offset));
        const std::size_t got = ReadInputAt(input, offset, {buffer.data() + kept, room});
        offset += got;
        const std::string_view text(buffer.data(), kept + got);
        const std::size_t took = fresh->TakePlainRecords(text, read->writer, read->lines);
        read->taken += took;
        kept = text.size() - took;
        if (got < room || kept > kLongestTakenLine) {
            break; // the file ended early, or a line that is not plain
        }
        std::memmove(buffer.data(), buffer.data() + took, kept);
    }
    return read;
}

} // namespace

ChunkPlan ChunkPlanFor(std::uint64_t size) noexcept {
    if (!kLoadThreads || !InputReadsAtOffsets()) {
        return {};
    }
    const unsigned readers = std::min(UsableProcessors(), kMaxThreads);
    if (readers < 2) {
        return {}; // parts read one after another cost more than the file read whole
    }
    const std::uint64_t parts =
        std::clamp<std::uint64_t>(size / kMinPartBytes, 1, std::uint64_t{readers} * kPartsAThread);
    return {static_cast<unsigned>(parts), std::min(readers - 1, static_cast<unsigned>(parts) - 1)};
}

struct RecordChunks::Part {
    enum State : int { Unclaimed, Reading, Done };

    explicit Part(std::uint64_t from) noexcept : start(from) {}

    const std::uint64_t start;
    std::uint64_t end = 0;
    std::atomic<int> state{Unclaimed};
    std::unique_ptr<PartRead> read; // set by whoever claimed it, before Done
};

RecordChunks::RecordChunks(const InputFile& input, const RecordParser& parser, ChunkPlan plan)
    : input_(input), parser_(parser) {
    if (plan.parts < 2 || !parser.Fresh()) {
        return;
    }
    for (unsigned i = 1; i < plan.parts; ++i) {
        const std::uint64_t share = input.size * i / plan.parts;
        const std::optional<std::uint64_t> start =
            share > 0 ? LineStartFrom(input, share) : std::nullopt;
        if (start && *start < input.size && (parts_.empty() || *start > parts_.back()->start)) {
            parts_.push_back(std::make_unique<Part>(*start));
        }
    }
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        parts_[i]->end = i + 1 < parts_.size() ? parts_[i + 1]->start : input.size;
    }
    if (plan.threads == 0 || parts_.empty()) {
        return;
    }
    threads_.reserve(plan.threads); // no reallocation while threads run
    for (unsigned i = 0; i < plan.threads; ++i) {
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break; // the load reads what no thread takes
        }
        KeepOffCallersProcessor(threads_.back());
    }
}

RecordChunks::~RecordChunks() {
    // Parts nobody has claimed are claimed here, so that the threads find
    // none left; a part being read is finished.
    for (const auto& part : parts_) {
        Claim(*part);
    }
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

bool RecordChunks::Claim(Part& part) noexcept {
    int unclaimed = Part::Unclaimed;
    return part.state.compare_exchange_strong(unclaimed, Part::Reading);
}

void RecordChunks::Work() noexcept {
    std::vector<char> buffer;
    while (ReadUnclaimedPart(buffer)) {
    }
}

bool RecordChunks::ReadUnclaimedPart(std::vector<char>& buffer) noexcept {
    const std::size_t i = unclaimed_.fetch_add(1);
    if (i >= parts_.size()) {
        return false;
    }
    if (Part& part = *parts_[i]; Claim(part)) {
        part.read = ReadPart(input_, parser_, part.start, part.end, buffer);
        part.state.store(Part::Done, std::memory_order_release);
    }
    return true;
}

std::size_t RecordChunks::Before(std::uint64_t offset, std::size_t size) const noexcept {
    for (std::size_t i = next_; i < parts_.size(); ++i) {
        if (const std::uint64_t start = parts_[i]->start; start >= offset) {
            return static_cast<std::size_t>(std::min<std::uint64_t>(size, start - offset));
        }
    }
    return size;
}

bool RecordChunks::TakeAt(RecordLineReader& lines, const RecordParser& parser, ImageWriter& image,
                          std::uint32_t& lineNo) {
    const std::uint64_t offset = lines.Offset();
    while (next_ < parts_.size() && parts_[next_]->start < offset) {
        Claim(*parts_[next_++]); // passed: no thread need read it now
    }
    if (next_ == parts_.size() || parts_[next_]->start != offset) {
        return false;
    }
    Part& part = *parts_[next_++];
    if (!parser.TakesAsFresh() || !image.TakesStores()) {
        Claim(part);
        return false;
    }
    const PartRead* read = ReadOrWaitFor(part);
    if (read == nullptr || read->taken == 0 || !lines.SkipTo(part.start + read->taken)) {
        return false;
    }
    image.TakeStoresOf(read->writer);
    lineNo += read->lines;
    if (read == part.read.get()) {
        part.read.reset(); // done with: a file of many parts keeps few images at a time
    }
    return true;
}

const PartRead* RecordChunks::ReadOrWaitFor(Part& part) {
    if (Claim(part)) {
        part.read = ReadPart(input_, parser_, part.start, part.end, buffer_);
        return part.read.get();
    }
    // Being read by a thread: the load reads later parts meanwhile. Once
    // none is left it reads this one itself rather than wait: a thread the
    // system has stopped running (as a busy virtual machine does for
    // milliseconds) would otherwise hold up the whole load.
    while (part.state.load(std::memory_order_acquire) != Part::Done) {
        if (!ReadUnclaimedPart(buffer_)) {
            ownRead_ = ReadPart(input_, parser_, part.start, part.end, buffer_);
            return ownRead_.get();
        }
    }
    return part.read.get();
}

} // namespace marbek
