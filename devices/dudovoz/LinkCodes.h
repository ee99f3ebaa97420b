#pragma once

// Result codes of the dongle link; 0 is success. The C API maps them to its
// own codes.
namespace dudovoz {

enum LinkCode : int {
    kLinkOk = 0,
    kPayloadTooLong = -105,   // frame payload over 50 bytes
    kNoRadioResponse = -106,  // the radio module did not answer in time
    kTransmitFailed = -107,   // the radio module could not deliver
    kTruncated = -108,        // received data longer than the buffer
    kNoTransaction = -109,    // the radio transaction lock could not be taken
    kEmptyTransmit = -110,    // nothing to transmit
    kRadioStopping = -111,    // the radio link is stopping
    kTooManyModules = -112,   // more modules than the array holds
    kBadlyFormed = -201,      // badly formed answer or parameter
    kCommandWaiting = -202,   // a command already waits for its answer
    kTooLong = -203,          // message or data too long, or more than 3 buzzes
    kNoAnswer = -204,         // no answer from the probe within 2000 ms
    kUnknownNode = -205,      // no node at that address
    kNegativeAnswer = -206,   // the probe answered negatively
    kAlreadyOpen = -207,      // the link is already open
    kNotOpen = -208,          // the link is not open
    kEventsStopped = -209,    // the link stopped while waiting for an event
    kNoMemory = -210,         // no memory for the node list
    kNoRadioModule = -211,    // wired mode
    kPortOpenFailed = -303,   // the port could not be opened, or no memory
    kPortSettingsRefused = -304,
    kPortReadFailed = -305,
};

}  // namespace dudovoz
