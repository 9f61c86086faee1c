; A 6502 ROM for a 2764 at 0xE000-0xFFFF: blinks a LED on a latch at 0x8000.
        .segment "CODE"
reset:  sei
        cld
        ldx     #$FF
        txs
loop:   inc     $8000
        ldy     #0
delay:  dey
        bne     delay
        jmp     loop
nmi:
irq:    rti

        .segment "VECTORS"
        .word   nmi, reset, irq
