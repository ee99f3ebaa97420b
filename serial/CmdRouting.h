#pragma once

// What each settled outcome calls on the unit commanders. Internal to the
// serial link: the serializer calls it from its window procedure. The base
// unit commanders are reached through oeBaseServer; a base that no commander
// holds raises "base not created", which the serializer's handler catches.
// Probe commanders are reached through oprobeServer: an outcome goes to the
// commander that sent the command while the registry holds it, else to the
// one of the command's address, created where the routing of a success or an
// input needs one.

#include <string>

class BaseCmd;
class CmdSerializer;

struct CmdRouting {
    // A step of a multi-step command succeeded and steps remain.
    static void onIntermediateSuccess(const BaseCmd& cmd);
    // A final success of the front command, before it leaves the queue.
    static void onFinalSuccess(CmdSerializer& serializer, BaseCmd& cmd, unsigned int wParam,
                               long lParam);
    // A failure, after the command left the queue.
    static void onFailure(CmdSerializer& serializer, const BaseCmd& cmd);
    // A soft reset of base `logicalAddress` that settles the front command.
    static void onSoftReset(CmdSerializer& serializer, const BaseCmd& cmd,
                            unsigned char logicalAddress, unsigned long value);
    static void onHardReset(unsigned char logicalAddress, unsigned char version, unsigned char crc);
    // A timer of a base unit commander: kind t >> 3 of base t & 7.
    static void onTimer(unsigned int timer);
    static void onProbeInput(unsigned int message, unsigned char logicalAddress);
    // A probe's wake-up with no command it settles.
    static void onProbeWakeUp(unsigned char logicalAddress);
    // The wake-up that completes a probe reset, or a new logical address.
    static void onProbeResetWakeUp(const BaseCmd& cmd);
    static void onProbeLogicalAddressWakeUp(const BaseCmd& cmd, unsigned char logicalAddress);
    // Probe wake-ups and inputs count only while a base unit is connected.
    static bool anyBaseConnected();

private:
    static void onProbeSuccess(CmdSerializer& serializer, BaseCmd& cmd);
    static void onProbeFailure(CmdSerializer& serializer, const BaseCmd& cmd);
};
