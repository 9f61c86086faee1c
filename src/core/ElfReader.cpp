#include "ElfReader.h"

#include "ElfFile.h"

#include <algorithm>
#include <vector>

namespace marbek {
namespace {

// Stores one loadable segment's file bytes at its physical address.
RecordStep StoreSegment(const ElfInput& input, const Segment& segment, std::uint64_t index,
                        ImageWriter& image, LoadFault& fault) {
    if (!input.Holds(segment.offset, segment.filesz)) {
        fault = {LoadFaultKind::ElfSegmentPastFile, index};
        return RecordStep::Bad;
    }
    // More than the image holds can never be stored, wherever it is placed.
    if (segment.filesz > kImageSize) {
        return RecordStep::PastEnd;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(segment.filesz));
    if (!input.ReadAt(segment.offset, bytes)) {
        fault = {LoadFaultKind::ElfSegmentPastFile, index};
        return RecordStep::Bad;
    }
    return image.Store(segment.paddr, bytes) ? RecordStep::Next : RecordStep::PastEnd;
}

// Reads the segments into image; sets the result's code, fault and ended.
void LoadSegments(const ElfInput& input, ImageWriter& image, RecordLoadResult& result) {
    ProgramTable table;
    result.fault = ReadElfHeader(input, table);
    if (result.fault.kind != LoadFaultKind::None) {
        result.code = RecordResult::BadRecord;
        return;
    }
    bool loadable = false;
    for (std::uint64_t index = 0; index < table.count; ++index) {
        Segment segment;
        if (!ReadSegment(input, table, index, segment)) {
            result.code = RecordResult::BadRecord;
            result.fault = {LoadFaultKind::ElfProgramHeadersCut};
            return;
        }
        if (segment.type != kLoadableSegment || segment.filesz == 0) {
            continue;
        }
        loadable = true;
        if (result.code == RecordResult::PastEnd) {
            // Read on only for where the data lies (ImageWriter::FileSpan).
            image.NoteData(segment.paddr, segment.filesz);
            continue;
        }
        const RecordStep step = StoreSegment(input, segment, index, image, result.fault);
        if (step == RecordStep::Bad) {
            result.code = RecordResult::BadRecord;
            return;
        }
        if (step == RecordStep::PastEnd) {
            result.code = RecordResult::PastEnd;
            image.NoteData(segment.paddr, segment.filesz);
        }
    }
    if (result.code == RecordResult::PastEnd) {
        return;
    }
    result.ended = true;
    if (!loadable) {
        result.fault = {LoadFaultKind::ElfNoLoadableSegment};
    }
}

} // namespace

bool StartsWithElfMagic(std::span<const std::uint8_t> bytes) noexcept {
    return bytes.size() >= sizeof kElfMagic &&
           std::equal(std::begin(kElfMagic), std::end(kElfMagic), bytes.begin());
}

RecordLoadResult LoadElfFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                             InputFile& input) {
    BeginLoad(record, epromItemIndex);
    RecordLoadResult result;
    ImageWriter image(buffer, LoadWindowFor(record));
    LoadSegments(ElfInput(input), image, result);
    FinishImageLoad(image, record, result);
    return result;
}

RecordLoadResult LoadElfFile(ImageSpan buffer, sMemory& record, int epromItemIndex) {
    return LoadNamedRecordFile(LoadElfFile, buffer, record, epromItemIndex);
}

} // namespace marbek
