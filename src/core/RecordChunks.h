#pragma once

// A large record file read by several threads at once. Decoding the lines
// of a file of many megabytes costs several times reading it; its parts
// after the first are read and decoded apart, each into an image of its
// own, by threads beside the load's own, which reads the file in order and
// puts the parts together.

#include "InputFile.h"
#include "RecordFile.h"
#include "RecordLineReader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace marbek {

struct PartRead; // what reading a part gave (RecordChunks.cpp)

// The plan for a file of size bytes on this machine: a thread a processor
// beside the load's own, up to eight in all, and four parts a thread of at
// least 256 KB each; one part and no thread where threads cannot be started
// or a file cannot be read at offsets apart from its stream.
[[nodiscard]] ChunkPlan ChunkPlanFor(std::uint64_t size) noexcept;

// The parts after the first of a file that LoadRecordFile reads. A part
// starts at the first line that starts at or after its share of the file;
// whoever reads it first (a thread of the plan's, or the load when it gets
// there before them) takes the plain records it starts with
// (TakePlainRecords) as a fresh parser of the format takes them
// (RecordParser::Fresh), and stops at the first line it cannot vouch for or
// at the next part's start. Threads take the parts in the file's order, so
// that one that starts late (a machine's scheduler may keep a new thread
// waiting for milliseconds) delays nothing.
//
// Where the load's own reading reaches a part's first line in the state the
// part was read in (a parser that TakesAsFresh, an image writer that
// TakesStores), it takes the part's stores (ImageWriter::TakeStoresOf) and
// lines and goes on after them; from anywhere else it reads on itself, as it
// reads the first part. Either way the outcome is the one of reading the
// file line by line: a part only ever saves the reading of records whose
// effect does not depend on what came before them.
class RecordChunks {
  public:
    // Starts the plan's threads; none when the format has no plain records,
    // the plan has one part, or a thread does not start.
    RecordChunks(const InputFile& input, const RecordParser& parser, ChunkPlan plan);
    // Stops the threads and waits for them.
    ~RecordChunks();
    RecordChunks(const RecordChunks&) = delete;
    RecordChunks& operator=(const RecordChunks&) = delete;

    // The characters of size from offset on that lie before the next part's
    // start: a load hands no more of them to TakePlainRecords, so that its
    // own reading stops there.
    [[nodiscard]] std::size_t Before(std::uint64_t offset, std::size_t size) const noexcept;

    // At a part's start (lines' Offset): reads the part or waits until it
    // has been read, adds its stores to image and its lines to lineNo, and
    // moves lines on after what it took; true when it did. False, and
    // nothing changed, when no part starts there, when parser or image are
    // not in the part's state, when the part took nothing or lines cannot
    // be moved. A part that starts before the offset is passed for good.
    [[nodiscard]] bool TakeAt(RecordLineReader& lines, const RecordParser& parser,
                              ImageWriter& image, std::uint32_t& lineNo);

  private:
    struct Part;

    // A thread's loop: the next part nobody has claimed, until none is left.
    void Work() noexcept;
    // Reads the next part nobody has claimed, if somebody has not claimed
    // it meanwhile; false when none is left.
    bool ReadUnclaimedPart(std::vector<char>& buffer) noexcept;
    // What reading part gave, read by the load itself when no thread has
    // claimed it or no other part is left to read until one is done.
    const PartRead* ReadOrWaitFor(Part& part);
    // True when the caller now owns part (it had been claimed by nobody).
    static bool Claim(Part& part) noexcept;

    const InputFile& input_;
    const RecordParser& parser_;
    std::vector<std::unique_ptr<Part>> parts_;
    std::size_t next_ = 0;                  // the first part the load has not passed
    std::atomic<std::size_t> unclaimed_{0}; // where the threads look for a part next
    std::vector<std::thread> threads_;
    std::vector<char> buffer_;          // the load's own, for the parts it reads
    std::unique_ptr<PartRead> ownRead_; // a part read again by the load (ReadOrWaitFor)
};

} // namespace marbek
