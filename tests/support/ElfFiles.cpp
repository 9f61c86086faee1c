#include "support/ElfFiles.h"

#include <cstdio>

namespace marbek::test {
namespace {

// For value 0x1234 and width 2, big-endian shifts by 8 and then 0 and stores 12 34; little-endian
// shifts by 0 and then 8 and stores 34 12.
void Put(Bytes& bytes, std::uint64_t at, std::size_t width, std::uint64_t value, bool big) {
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t shift = 8 * (big ? width - 1 - i : i);
        bytes[at + i] = static_cast<std::uint8_t>(value >> shift);
    }
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

} // namespace

Bytes MakeElf(const ElfLayout& layout) {
    const bool big = layout.bigEndian;
    const std::size_t word = layout.is64 ? 8 : 4;
    const std::uint64_t headerBytes = layout.is64 ? 64 : 52;
    // This is both the size written to the header and the step between entries below, so
    // overriding it also moves the entries.
    const std::uint16_t entry = layout.phentsize.value_or(layout.is64 ? 56 : 32);
    const std::uint64_t phoff = layout.phoff.value_or(headerBytes);
    Bytes file(kElfPayloadAt + layout.payload.size(), 0);
    const std::uint8_t ident[] = {0x7F,
                                  'E',
                                  'L',
                                  'F',
                                  static_cast<std::uint8_t>(layout.is64 ? 2 : 1),
                                  static_cast<std::uint8_t>(big ? 2 : 1),
                                  1};
    std::copy(std::begin(ident), std::end(ident), file.begin());
    Put(file, 16, 2, 2, big); // ET_EXEC
    Put(file, 20, 4, 1, big); // EV_CURRENT
    Put(file, layout.is64 ? 32 : 28, word, phoff, big);
    Put(file, layout.is64 ? 52 : 40, 2, headerBytes, big);
    Put(file, layout.is64 ? 54 : 42, 2, entry, big);
    // An overridden count changes only this field; the loop still writes the entries of
    // layout.segments.
    Put(file, layout.is64 ? 56 : 44, 2, layout.phnum.value_or(layout.segments.size()), big);
    for (std::size_t i = 0; i < layout.segments.size(); ++i) {
        const ElfSegment& s = layout.segments[i];
        const std::uint64_t at = phoff + i * entry;
        // With the default offset and entry size, 14 entries fit in a 32-bit file (52 + 14 * 32 =
        // 500) and 8 in a 64-bit one (64 + 8 * 56 = 512).
        if (at + (layout.is64 ? 56 : 32) > kElfPayloadAt) {
            break; // a table moved past the payload's start: only its first entries are written
        }
        Put(file, at, 4, s.type, big);
        // The 64-bit entry has its flags at offset 4, which pushes the file offset to 8. The flags
        // are not written in either class and stay 0.
        Put(file, at + (layout.is64 ? 8 : 4), word, s.offset, big);
        Put(file, at + (layout.is64 ? 16 : 8), word, s.vaddr, big);
        Put(file, at + (layout.is64 ? 24 : 12), word, s.paddr, big);
        Put(file, at + (layout.is64 ? 32 : 16), word, s.filesz, big);
        Put(file, at + (layout.is64 ? 40 : 20), word, s.memsz, big);
    }
    std::copy(layout.payload.begin(), layout.payload.end(), file.begin() + kElfPayloadAt);
    return file;
}

std::string LinkElf(const TempDir& dir, const Bytes& payload, std::uint32_t lma, std::uint32_t vma,
                    std::uint32_t bss, const std::string& format, const std::string& out) {
    const std::string blob = dir.File("payload.bin");
    const std::string object = dir.File("payload.o");
    const std::string script = dir.File("rom.ld");
    WriteBytes(blob, payload);
    // The section runs at vma, and AT gives its load address lma. The .bss section only advances
    // the location counter, so it takes up memory but no file bytes.
    WriteText(script, "SECTIONS {\n  .rom " + Hex(vma) + " : AT(" + Hex(lma) +
                          ") { *(.rom) }\n  .bss (NOLOAD) : { . = . + " + Hex(bss) +
                          "; }\n  /DISCARD/ : { *(*) }\n}\n");
    // objcopy wraps the blob in an object file whose .data becomes the .rom section named in the
    // script. The && keeps ld from running after a failed objcopy, and --oformat sets the class
    // and byte order of the result.
    const ProcessResult made = RunCommand(
        "objcopy -I binary -O elf64-x86-64 -B i386:x86-64 --rename-section .data=.rom " +
        ShellQuote(blob) + " " + ShellQuote(object) + " && ld -e 0 -T " + ShellQuote(script) +
        " --oformat " + format + " " + ShellQuote(object) + " -o " + ShellQuote(out));
    return made.exitCode == 0 ? std::string() : made.err + made.out;
}

std::string CompileRomElf(const TempDir& dir, const std::string& compiler, const std::string& flags,
                          const std::string& out) {
    const std::string source = dir.File("rom.c");
    const std::string script = dir.File("rom.ld");
    WriteText(source,
              "const unsigned char table[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};\n"
              "static const unsigned char local_table[8] __attribute__((used)) = {8, 7, 6};\n"
              "int counter = 5;\n"
              "__attribute__((noinline, used)) static int helper(int x) {\n"
              "    return x * 3 + table[x & 15];\n"
              "}\n"
              "__attribute__((noinline)) int add(int a, int b) { return a + b; }\n"
              "__attribute__((noinline)) int cafe(void) { return helper(counter); }\n"
              "__attribute__((weak)) void weak_hook(void) {}\n"
              "int main(void) { weak_hook(); return add(cafe(), 1); }\n"
              "__attribute__((section(\".text.reset\"))) void reset_handler(void) {\n"
              "    main();\n"
              "    for (;;) {}\n"
              "}\n"
              "__asm__(\".text\\n.globl entry_label\\nentry_label:\\n nop\\n"
              "local_label:\\n nop\\n\");\n");
    WriteText(script, "ENTRY(reset_handler)\n"
                      "SECTIONS {\n"
                      "  .text 0x8000 : { *(.text.reset) *(.text*) }\n"
                      "  .rodata : { *(.rodata*) }\n"
                      "  .data 0x0200 : AT(LOADADDR(.rodata) + SIZEOF(.rodata)) { *(.data*) }\n"
                      "  .bss (NOLOAD) : { *(.bss*) *(COMMON) }\n"
                      "  stack_top = 0x7F00;\n"
                      "  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }\n"
                      "}\n");
    const ProcessResult made =
        RunCommand(compiler + " " + flags +
                   " -O1 -ffreestanding -nostdlib -static -fno-pic -fno-pie -no-pie"
                   " -fno-asynchronous-unwind-tables -Wl,--build-id=none -Wl,-T," +
                   ShellQuote(script) + " " + ShellQuote(source) + " -o " + ShellQuote(out));
    return made.exitCode == 0 ? std::string() : made.err + made.out;
}

} // namespace marbek::test
