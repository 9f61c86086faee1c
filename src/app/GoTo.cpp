#include "GoTo.h"

#include "ImageMap.h"
#include "core/PrintableText.h"

namespace marbek {
namespace {

constexpr const char* kImageAddresses = "an address of the image (0x0000 to 0xFFFF)";

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool AddressForm(std::string_view text) {
    return text.starts_with("0x") || text.starts_with("0X") || text.starts_with("$");
}

// Why a bare word that is no address goes nowhere.
std::string NotFound(std::string_view word, const ImageNames* names) {
    const std::string quoted = "\"" + PrintableText(word) + "\"";
    if (names == nullptr) {
        return quoted + " is not " + kImageAddresses +
               "; symbol names come from an ELF file's symbol table";
    }
    if (const std::string none = NoSymbolsText(*names); !none.empty()) {
        return quoted + " is not " + kImageAddresses + ", and " + none;
    }
    return quoted + " is neither a symbol of " + names->fileName + " nor " + kImageAddresses;
}

} // namespace

GoToTarget ResolveGoTo(std::string_view text, const ImageNames* names) {
    const std::string_view word = Trimmed(text);
    if (word.empty()) {
        return {std::nullopt, std::string("type ") + kImageAddresses + " or a symbol's name"};
    }
    if (AddressForm(word)) {
        if (const auto address = ParseMapAddress(word)) {
            return {address, {}};
        }
        return {std::nullopt, "\"" + PrintableText(word) + "\" is not " + kImageAddresses};
    }
    if (names != nullptr) {
        SymbolAddress symbol = LookUpSymbol(*names, word);
        if (symbol.found) {
            return {symbol.address, std::move(symbol.problem)};
        }
    }
    if (const auto address = ParseMapAddress(word)) {
        return {address, {}};
    }
    return {std::nullopt, NotFound(word, names)};
}

} // namespace marbek
