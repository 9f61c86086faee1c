/*
 * Words a load fault as a phrase for the user. LoadFaultText asks the record phrases first and
 * turns to the ELF phrases when they return empty text, so an empty string is the signal between
 * the two switches. The numbers stated, expected and actual have no fixed meaning: the fault's
 * kind decides what they hold.
 */
#include "LoadFaultText.h"

#include "core/Digits.h"
#include "core/PrintableText.h"

namespace marbek {
namespace {

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

// One byte of a line as a user may see it: the character in quotes, or its
// value when it is not printable ASCII.
std::string ShownByte(std::uint64_t byte) {
    // The range ends at 0x7E: 0x47 is shown as 'G', a carriage return as "byte 0x0D".
    if (byte >= 0x20 && byte < 0x7F) {
        return "'" + std::string(1, static_cast<char>(byte)) + "'";
    }
    return "byte " + HexText(byte, 2);
}

std::string Records(std::uint64_t count) {
    return Number(count) + (count == 1 ? " data record" : " data records");
}

// Every reader other than MotorolaSrec gets the colon form.
std::string RecordStart(ReaderKind reader) {
    return reader == ReaderKind::MotorolaSrec ? "'S' and a type digit" : "':'";
}

std::string RecordType(std::uint64_t type, ReaderKind reader) {
    // For S-records the type is the character itself, not its digit value: 0x34 gives "S4". It may
    // be any byte of the line, hence the escaping.
    if (reader == ReaderKind::MotorolaSrec) {
        return "record type S" + PrintableText(std::string(1, static_cast<char>(type))) +
               " is not one of S0-S3, S5-S9";
    }
    // Dropping the first two characters removes "0x", so type 6 reads "06" like the range after
    // it.
    return "record type " + HexText(type, 2).substr(2) + " is not one of 00-05";
}

// The phrases of the text record readers.
std::string RecordFaultText(const LoadFault& fault, ReaderKind reader) {
    switch (fault.kind) {
    case LoadFaultKind::NotARecord:
        return "not a record: the line does not start with " + RecordStart(reader);
    case LoadFaultKind::LineCut:
        return "the line ends before the record's length";
    case LoadFaultKind::RecordType:
        return RecordType(fault.stated, reader);
    case LoadFaultKind::NotHexadecimal:
        // Here actual is the offending byte and stated its column.
        return "not hexadecimal: " + ShownByte(fault.actual) + " in column " + Number(fault.stated);
    case LoadFaultKind::Length:
        // Stated is the length field, expected the byte count it calls for, actual the count found
        // on the line.
        return "length " + HexText(fault.stated, 2) + " asks for " + Number(fault.expected) +
               " bytes after it, the line holds " + Number(fault.actual);
    case LoadFaultKind::LengthForType:
        return "length " + HexText(fault.stated, 2) + ", this record type takes " +
               HexText(fault.expected, 2);
    case LoadFaultKind::LengthBelowType:
        return "length " + HexText(fault.stated, 2) + ", this record type takes at least " +
               HexText(fault.expected, 2);
    case LoadFaultKind::Checksum:
        // Actual carries the checksum computed from the record, stated the one written in the
        // file.
        return "checksum " + HexText(fault.stated, 2) + ", the record's bytes give " +
               HexText(fault.actual, 2);
    case LoadFaultKind::TextAfterRecord:
        return "text after the checksum";
    case LoadFaultKind::RecordCount:
        // Noun and verb follow different numbers: stated 8 and actual 1 give "count record says 8
        // data records, 1 was read".
        return "count record says " + Records(fault.stated) + ", " + Number(fault.actual) +
               (fault.actual == 1 ? " was read" : " were read");
    case LoadFaultKind::DataAfterEnd:
        return "data after the end record";
    case LoadFaultKind::RecordAfterEnd:
        return "a record after the data record without bytes that ended the file";
    // ELF kinds land here, and the empty text passes them on to ElfFaultText. A record kind added
    // without a case would end as empty text too.
    default:
        return {};
    }
}

// The phrases of the ELF reader.
std::string ElfFaultText(const LoadFault& fault) {
    switch (fault.kind) {
    case LoadFaultKind::ElfNotElf:
        return "not an ELF file (no ELF magic at its start)";
    case LoadFaultKind::ElfHeaderCut:
        return "the file ends inside its ELF header";
    case LoadFaultKind::ElfClass:
        return "ELF class " + Number(fault.stated) + " is neither 32- nor 64-bit";
    case LoadFaultKind::ElfByteOrder:
        return "ELF byte order " + Number(fault.stated) + " is neither little- nor big-endian";
    case LoadFaultKind::ElfProgramHeaderSize:
        // Expected is the smallest size accepted.
        return "program header size " + Number(fault.stated) + " is below " +
               Number(fault.expected);
    case LoadFaultKind::ElfProgramHeadersCut:
        return "the program headers run past the end of the file";
    case LoadFaultKind::ElfSegmentPastFile:
        // Stated is the segment's number, not a size.
        return "the bytes of segment " + Number(fault.stated) + " run past the end of the file";
    case LoadFaultKind::ElfNoLoadableSegment:
        return "no loadable segment with data (an object file?); link it into an "
               "executable first";
    // Kind None falls through both switches and ends here, which makes the whole phrase empty.
    default:
        return {};
    }
}

} // namespace

// No kind has a case in both switches, so the order of the two calls does not change the result.
// The reader matters to the record phrases alone.
std::string LoadFaultText(const LoadFault& fault, ReaderKind reader) {
    const std::string text = RecordFaultText(fault, reader);
    return text.empty() ? ElfFaultText(fault) : text;
}

} // namespace marbek
