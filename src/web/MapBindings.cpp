// The map of an image beside its dump, and its "Go to" field: what the
// window's map strip and bar show, from app's ImageMap.
#include "PageBindings.h"
#include "app/GoTo.h"
#include "app/ImageMap.h"

#include <cstdint>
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

// The ELF section that holds an address of image 1 or 2, as the map's tool
// tip names it below the block (SectionLine); empty when none does.
EMSCRIPTEN_KEEPALIVE const char* marbek_map_section(int imageNo, int address) {
    const ImageNames* names = Session().NamesOf(imageNo);
    const ElfSection* section = names != nullptr && address >= 0
                                    ? SectionAt(*names, static_cast<std::uint32_t>(address))
                                    : nullptr;
    return Returned(section != nullptr ? SectionLine(*section) : std::string());
}

// Where "Go to" goes in image 1 or 2 for the typed text (an address or a
// symbol's name, ResolveGoTo): the address, a tab and nothing; or -1, a tab
// and why it goes nowhere.
EMSCRIPTEN_KEEPALIVE const char* marbek_go_to(int imageNo, const char* text) {
    const GoToTarget target = ResolveGoTo(text, Session().NamesOf(imageNo));
    return Returned((target.address ? std::to_string(*target.address) : std::string("-1")) + "\t" +
                    target.problem);
}

} // extern "C"
