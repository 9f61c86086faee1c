/* A Z80 ROM at 0x0000: counts on output port 0x10. sdcc's crt0 puts the
   reset entry at 0 and calls main; the code follows at 0x0200, RAM is at
   0x8000. */
__sfr __at 0x10 leds;

void main(void)
{
    unsigned char n = 0;
    for (;;) {
        leds = n++;
        for (unsigned int i = 0; i < 20000; ++i)
            ;
    }
}
