#pragma once

// What the map's "Go to" field takes: an address of the image, or the name
// of a symbol of the ELF file the image was loaded from.

#include "ImageNames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marbek {

// Where "Go to" goes, or why it goes nowhere.
struct GoToTarget {
    std::optional<std::uint32_t> address; // an EPROM address, 0x0000 to 0xFFFF
    std::string problem;                  // when none: why, as a phrase for the field's tool tip
};

// The text typed into "Go to", blanks around it ignored. A typed address
// form ("0x" or "$" before hexadecimal digits: 0xCAFE, $CAFE) is always an
// address (ParseMapAddress). A bare word is first looked up as a symbol of
// names (LookUpSymbol; names may be null: the image has no ELF file), then
// read as hexadecimal digits: "cafe" is the symbol cafe where the file has
// one, else the address 0xCAFE. A symbol found whose address lies outside
// the EPROM goes nowhere: the word is not read as digits then, since the
// user meant the symbol.
[[nodiscard]] GoToTarget ResolveGoTo(std::string_view text, const ImageNames* names);

} // namespace marbek
