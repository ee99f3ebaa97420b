#pragma once

#include <stdint.h>

/* One buzz of the wireless probe's buzzer, as the radio dongle takes it. */
typedef struct BuzzPrms {
    uint16_t frequency;
    uint16_t intensity;
    uint16_t duration;
} BuzzPrms;
