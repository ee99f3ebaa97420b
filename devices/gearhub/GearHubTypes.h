#pragma once

// Device choices of the server settings, one per role.
enum SensorDeviceTypes {
    SDTMk1 = 0,     // first-generation sensor over the serial camera base
    SDTTalvik = 1,  // second-generation sensor over IEEE-1394 cameras
    SDTSimu = 2,    // simulated sensor
    SDTNone = 3,    // refused
};

enum ProbeDeviceTypes {
    PDTMk1 = 0,     // first-generation probe through the camera base
    PDTTalvik = 1,  // wireless probe through the radio dongle
    PDTSimu = 2,    // simulated probe
    PDTNone = 3,    // role not handled
};

// Handed unchanged to the video-role sensor device as its video server type.
enum VideoDeviceTypes {
    VDTBcam = 0,
    VDTFlyCap = 1,
    VDTOther = 2,  // a back end the video device refuses
    VDTNone = 3,   // no video server: createHdw fails
};

// Accepted by GearHub::setGrabMode, which changes nothing.
enum GrabModes {
    GMStreaming = 0,
    GMOneShot = 1,
};
