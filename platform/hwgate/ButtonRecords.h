#pragma once

/* The button records of a probe event, for buttons 0, 1 and 2 in this order.
 * A status is 1 while the button is up and 0 while it is held down; an event
 * is one of ButtonEvent. Plain C, so that the radio dongle's C interface
 * shares them. */

#include <stdint.h>

enum ButtonEvent { BE_None = 0, BE_Clicked = 1, BE_Pressed = 2, BE_Released = 3 };

typedef struct ButtonsStatus {
    uint32_t button[3];
} ButtonsStatus;

typedef struct ButtonsEvents {
    uint32_t button[3];
} ButtonsEvents;
