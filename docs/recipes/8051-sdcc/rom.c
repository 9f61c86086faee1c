/* An 8051 ROM: toggles P1.0. The reset vector at 0x0000 jumps to sdcc's
   start-up code, which clears the internal RAM and calls main. */
#include <8051.h>

void main(void)
{
    for (;;) {
        P1_0 = !P1_0;
        for (unsigned int i = 0; i < 20000; ++i)
            ;
    }
}
