#pragma once

/* The button records of a probe event, passed by value with a probe id: one
   32-bit value per button 0, 1 and 2. Plain C, so that the C API of the radio
   dongle takes the same records. */

#include <stdint.h>

/* 1 while the button is up, 0 while it is held down. */
typedef struct ButtonsStatus {
    uint32_t button[3];
} ButtonsStatus;

/* One of the ButtonEvent values per button. */
typedef struct ButtonsEvents {
    uint32_t button[3];
} ButtonsEvents;

enum ButtonEvent { BE_None = 0, BE_Clicked = 1, BE_Pressed = 2, BE_Released = 3 };
