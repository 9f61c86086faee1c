| The reset vectors: the initial stack pointer and the program counter.
        .section .vectors, "a"
        .long   0x110000
        .long   start

        .text
        .globl  start
start:  jsr     main
        bra.s   start
