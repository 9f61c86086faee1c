/* A 68000 board with 64 KB of ROM at 0xFC0000, read through two 8-bit
   EPROMs (even and odd bytes), and RAM at 0x100000. The reset vectors at
   the ROM's start are mirrored to address 0 by the board at reset. */
MEMORY
{
    rom (rx) : ORIGIN = 0xFC0000, LENGTH = 64K
    ram (rw) : ORIGIN = 0x100000, LENGTH = 64K
}
ENTRY(start)
SECTIONS
{
    .vectors : { KEEP(*(.vectors)) } > rom
    .text    : { *(.text .text.*) *(.rodata .rodata.*) } > rom
    .bss (NOLOAD) : { *(.bss .bss.* COMMON) } > ram
}
