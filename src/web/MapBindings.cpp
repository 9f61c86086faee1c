// The map of an image beside its dump, and its "Go to" field: what the
// window's map strip and bar show, from app's ImageMap.
#include "PageBindings.h"
#include "app/ImageMap.h"

#include <emscripten.h>
#include <string>

using namespace marbek;
using namespace marbek::web;

namespace {

const char* KindName(MapBlockKind kind) {
    switch (kind) {
    case MapBlockKind::FillFF:
        return "ff";
    case MapBlockKind::Fill00:
        return "00";
    case MapBlockKind::Overlap:
        return "overlap";
    case MapBlockKind::Data:
        break;
    }
    return "data";
}

} // namespace

extern "C" {

// The map of image 1 or 2, one line each, fields separated by tabs: first
// the EPROM's size, the send span's first and last address (-1 -1: none)
// and the checksums' text; then each block: first, last, kind (data, ff,
// 00, overlap), 1 when above the EPROM, and the block's text.
EMSCRIPTEN_KEEPALIVE const char* marbek_map(int imageNo) {
    const ImageMap map = Session().MapOf(imageNo);
    std::string text =
        std::to_string(map.epromSize) + "\t" +
        (map.send ? std::to_string(map.send->first) + "\t" + std::to_string(map.send->last)
                  : std::string("-1\t-1")) +
        "\t" + ChecksumText(map) + "\n";
    for (const MapBlock& block : map.blocks) {
        text += std::to_string(block.range.first) + "\t" + std::to_string(block.range.last) + "\t" +
                KindName(block.kind) + "\t" + (block.outside ? "1" : "0") + "\t" +
                BlockText(block) + "\n";
    }
    return Returned(text);
}

// The address typed into "Go to", or -1 when it is none.
EMSCRIPTEN_KEEPALIVE int marbek_go_to_address(const char* text) {
    const auto address = ParseMapAddress(text);
    return address ? static_cast<int>(*address) : -1;
}

} // extern "C"
