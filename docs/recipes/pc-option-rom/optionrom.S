# A PC option ROM of 8 KB (a 2764 in a network card's boot ROM socket).
# The BIOS finds it by the 0x55 0xAA signature on a 2 KB boundary between
# 0xC8000 and 0xDFFFF, takes its size from the third byte (in 512-byte
# blocks), checks that all its bytes sum to 0 (mod 256) and calls offset 3.
# Its last byte, 0x1FFF, is left as 0xFF for the checksum MARBEK writes.
        .code16
        .section .text
        .globl  _start
_start: .byte   0x55, 0xAA
        .byte   8192 / 512
        jmp     init

init:   pushw   %ax
        pushw   %bx
        pushw   %si
        movw    $hello, %si
next:   movb    %cs:(%si), %al
        testb   %al, %al
        jz      done
        movb    $0x0E, %ah          # BIOS teletype output
        xorw    %bx, %bx
        int     $0x10
        incw    %si
        jmp     next
done:   popw    %si
        popw    %bx
        popw    %ax
        lret

hello:  .asciz  "MARBEK option ROM\r\n"
        .org    8192, 0xFF          # 8 KB; marbek-cli --checksum neg8@0x1FFF
