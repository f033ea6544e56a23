/*
 * Shows the picture, then reads one byte, giving 13 when none comes.
 */
#include "platform/keyboard.h"

#include <unistd.h>

#include "platform/display.h"

int readKey() {
    displayShow();
    unsigned char byte = 0;
    if (read(0, &byte, 1) == 1) return byte;
    return 13;
}
