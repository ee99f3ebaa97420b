/* The C API from a C program: the header compiles as C, the layouts are
   those of the interface, and the calls that need no dongle answer. */
#include <stdio.h>
#include <string.h>

#include "devices/dudovoz/dudovoz.h"

static int passed = 0;
static int failed = 0;

#define CHECK(condition)                                                    \
    do {                                                                    \
        if (condition) {                                                    \
            ++passed;                                                       \
        } else {                                                            \
            ++failed;                                                       \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
        }                                                                   \
    } while (0)

static void onButton(uint32_t id, ButtonsEvents events, ButtonsStatus status)
{
    (void)id;
    (void)events;
    (void)status;
}

int main(int argc, char** argv)
{
    unsigned char name[64];
    uint32_t value = 0;
    bool flag = true;
    BuzzPrms buzzPrms = {1000, 50, 200};
    BuzzSequence sequence = {&buzzPrms, 1};
    const char* log = argc > 1 ? argv[1] : "dudovoz-c-test.log";

    CHECK(sizeof(ErrorCode) == 4 && sizeof(NodeType) == 4 && sizeof(ButtonId) == 4 &&
          sizeof(ButtonStatus) == 4);
    CHECK(sizeof(BuzzPrms) == 6 && sizeof(ButtonsStatus) == 12 && sizeof(ButtonsEvents) == 12);
    CHECK(sizeof(ProbeStats) == 32 && sizeof(DongleStats) == 16);

    CHECK(getLibVersion() == 0x0101000Au);
    CHECK(isDonglePlugged() == DE_NotAvailable);
    CHECK(closePort() == DE_NoPort);
    CHECK(getUsedPort(name) == DE_NoPort);
    CHECK(isPortUsed(&flag) == DE_Success && !flag);
    CHECK(usePort((const unsigned char*)"COM12345") == DE_PortNotOpened);
    CHECK(usePort(NULL) == DE_PortNotOpened);
    CHECK(getDongleId(&value) == DE_NoPort);
    CHECK(getDongleId(NULL) == DE_Failure);
    CHECK(setLowBatteryBuzzPrms(0x1234, 101, &buzzPrms, 10) == DE_BadThreshold);
    CHECK(buzz_(0x1234, &sequence) == DE_NoPort);
    CHECK(getProbeConnectionRequestTimeout(&value) == DE_Success && value == 60);
    setCB_onButton(onButton);
    setCB_onButton(NULL);

    CHECK(StartLog(log) == 0);
    CHECK(StartLog(log) == -1);
    CHECK(StopLog() == 0);
    CHECK(StopLog() == -1);
    remove(log);

    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
