#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace marbek {

// Longest record line of either format: an Intel HEX record of 255 data bytes
// (":" + count + address + type + data + checksum). The longest S-record
// ("S3" + count + 255 bytes of address, data and checksum) is shorter.
inline constexpr std::size_t kMaxRecordLineChars = 1 + 2 + 4 + 2 + 2 * 255 + 2;

// What RecordLineReader::Read found.
enum RecordLine {
    RECORD_LINE_NONE,  // end of file: no line was left
    RECORD_LINE_WHOLE, // a line, its terminator consumed
    RECORD_LINE_CUT,   // the first kMaxRecordLineChars characters of a longer line;
                       // the rest is still unread (SkipRest)
};

// Reads the lines of a text file through a large buffer of its own and hands
// each one out as a view into that buffer, so that a line costs a search for
// its end and nothing per character: a file of many megabytes reads at about
// the speed of copying it. Does not own the file. A read error ends the input
// as end of file does.
class RecordLineReader {
  public:
    // Bytes read from the file at a time. Big enough that a file of many
    // megabytes takes few reads (the system's own tools read 64 to 128 KB at
    // a time); it holds a cut line and more.
    static constexpr std::size_t kBufferBytes = 64 * 1024;
    static_assert(kBufferBytes > 2 * (kMaxRecordLineChars + 1));

    explicit RecordLineReader(std::FILE* file);

    // Reads one line. A line ends at LF, CR, CR LF or end of file; the
    // terminator is not part of line. At most kMaxRecordLineChars characters
    // are handed out (the rest of a longer line can only be text after a
    // checksum, or make the record bad), so a line of any length costs
    // bounded memory and, when it is bad, no time to read it to its end.
    // line stays valid until the next call of Read or SkipRest.
    [[nodiscard]] RecordLine Read(std::string_view& line);

    // Reads and drops the rest of a line that Read cut.
    void SkipRest();

    // The text read from the file and not yet handed out: the start of the
    // next line and what follows it, as far as the buffer holds. Valid until
    // the next call of Read, SkipRest or Consume.
    [[nodiscard]] std::string_view Unread();

    // Drops count characters of Unread, which end right after a line's
    // terminator (an LF, or the LF of a CR LF).
    void Consume(std::size_t count) noexcept { pos_ += count; }

    // The offset in the file of Unread's first character.
    [[nodiscard]] std::uint64_t Offset();

    // Goes on reading at offset, at or after Offset and the start of a
    // line: what lies between is dropped unread where the buffer does not
    // hold it. False, and nothing changed, when the file cannot be moved
    // to it.
    [[nodiscard]] bool SkipTo(std::uint64_t offset);

  private:
    // Moves the unread bytes to the front of the buffer and reads more after
    // them; false when nothing more could be read.
    bool Fill();
    // Drops the LF of a CR LF whose CR ended the last line at the buffer's end.
    void DropPendingLf();

    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::uint64_t filled_ = 0; // the file's offset after the buffer's last byte
    bool pendingLf_ = false;
};

} // namespace marbek
