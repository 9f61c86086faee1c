#pragma once

#include "Memory.h"
#include "RecordFile.h"

#include <cstdint>
#include <span>

namespace marbek {

// The four bytes every ELF file starts with.
inline constexpr std::uint8_t kElfMagic[] = {0x7F, 'E', 'L', 'F'};

// True when bytes start with kElfMagic.
[[nodiscard]] bool StartsWithElfMagic(std::span<const std::uint8_t> bytes) noexcept;

// Loads input, a linked ELF file (32- or 64-bit, either byte order) named by
// record.FileNameBuf(), into buffer. The result codes and fields are those of
// an Intel HEX load (RecordResult, RecordFile.h), with a segment in the place
// of a record.
//
// Sets Crc16 to 0 and the EPROM fields from epromItemIndex first. Then, in
// the order of the program header table, stores the file bytes of each
// loadable segment (PT_LOAD with a file size above 0) at its physical
// address (p_paddr: where the bytes are loaded, which is where an EPROM holds
// them, not where they may run). Bytes past a segment's file size up to its
// memory size (bss) are not loaded. Segments written over each other are an
// overlap finding, as in a HEX file; a segment reaching past 0xFFFF stops the
// load with RecordResult::PastEnd, nothing of it stored.
//
// RecordResult::BadRecord, with fault saying why and badLine 0: no ELF magic, an
// unknown class or byte order, the file ending inside the ELF header or the
// program header table, program headers too small to hold their fields, or a
// segment whose file bytes run past the end of the file (what came before it
// stays stored). No segment with file bytes (an object file, or 0 program
// headers) gives RecordResult::NoData with fault ElfNoLoadableSegment. ended is true
// when every program header was read.
//
// The record then describes the bytes stored, as for a HEX file
// (FinishImageLoad).
[[nodiscard]] RecordLoadResult LoadElfFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                           InputFile& input);

// The same for the file named by record.FileNameBuf(), opened here
// (LoadNamedRecordFile): RecordResult::NotOpen when it does not open, leaving
// every other field and the buffer unchanged.
[[nodiscard]] RecordLoadResult LoadElfFile(ImageSpan buffer, sMemory& record, int epromItemIndex);

} // namespace marbek
