#pragma once

// Enumerations of the serial link's command packets.
namespace ComProtocol {

// The side of the link a packet belongs to.
enum System {
    ProbeSystem = 0,  // relayed by the master base unit to a probe, and the probe's answers
    BaseSystem = 1,   // executed by the base units themselves
};

// Operations of the probe side (packet layout A).
enum LCDDriverOp {
    LCDStringDpy = 0,
    LCDNumValDpy = 1,
    LCDStringIdxDpy = 2,
    LCDClearScreen = 16,
    LCDClearLineFrom = 17,
    LCDClearLineUpTo = 18,
    LCDFixedPointPosition = 19,
    RedLEDOn = 96,
    RedLEDOff = 97,
    GreenLEDOn = 98,
    GreenLEDOff = 99,
    ButtonsOn = 128,
    ButtonsOff = 129,
    BatteryStatus = 130,
    ResetProbe = 65520,
    IsProbeWakeUp = 65535,
};

// Operations of the base side (packet layouts C and D).
enum BaseOp {
    MeasurementStateOff = 0,
    MeasurementStateOn = 1,
    OneMultiShotOff = 2,
    OneMultiShotOn = 3,
    SoftwareTrigger = 4,
    MasterBase = 5,
    NoMasterBase = 6,
    VolatileLightingPulseWidth = 16,
    InTStateOff = 32,
    InTStateOn = 33,
    RFProcessorOff = 34,
    RFProcessorOn = 35,
    CarrierTransmissionOff = 48,
    CarrierTransmissionOn = 49,
    ModulationTransmission = 50,
    CamsPowerOff = 51,
    CamsPowerOn = 52,
    ReadTemperatureCam0 = 53,
    ReadTemperatureCam1 = 54,
    ResetBase = 65520,
};

// The memory a memory packet addresses; one bit goes on the wire.
enum MemoryType {
    DataMemory = 0,
    OtherMemory = 1,
};

// Types of received packets (bits 12-8).
enum ReceivedPacket {
    ButtonPress = 0,
    DataByte = 4,
    DataByte2 = 5,
    ResetPacket = 7,
    BadAcknowledge = 8,
    ProbeWakeUp = 15,
    GoodAcknowledge = 16,
    ProbeShutDown = 31,
};

}  // namespace ComProtocol
