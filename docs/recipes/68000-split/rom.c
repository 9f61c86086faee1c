/* Shows a banner's bytes on a latch at 0xE00001 (an odd address: the
   lower data lines). */
#define LEDS (*(volatile unsigned char *)0xE00001)

static const char banner[16] = "MARBEK 68000 ROM";

void main(void)
{
    for (unsigned char n = 0;; ++n) {
        LEDS = (unsigned char)banner[n & 15];
        for (volatile unsigned long i = 0; i < 20000; ++i)
            ;
    }
}
