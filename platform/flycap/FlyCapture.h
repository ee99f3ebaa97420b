#pragma once

// The camera vendor's C API, over the simulated cameras of platform/camsim.
// Every function returns a FlyCaptureError: 0 on success, 21 when a lock timed
// out, other codes for failures (text: flycaptureErrorToString). Register
// values, serial numbers and quadlets are 32 bits wide.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int FlyCaptureError;

enum {
    FLYCAPTURE_OK = 0,
    FLYCAPTURE_FAILED = 1,  // injected failure, or a bus transfer that failed
    FLYCAPTURE_INVALID_ARGUMENT = 2,
    FLYCAPTURE_INVALID_CONTEXT = 3,
    FLYCAPTURE_NOT_INITIALIZED = 4,  // the context is bound to no camera
    FLYCAPTURE_ALREADY_INITIALIZED = 5,
    FLYCAPTURE_NOT_STARTED = 6,
    FLYCAPTURE_ALREADY_STARTED = 7,
    FLYCAPTURE_PROPERTY_NOT_PRESENT = 8,
    FLYCAPTURE_OUT_OF_RANGE = 9,
    FLYCAPTURE_DEVICE_REMOVED = 10,
    FLYCAPTURE_CAMERA_BUSY = 11,     // another context streams from the camera
    FLYCAPTURE_NO_SUCH_CAMERA = 12,  // bus index past the enumeration
    FLYCAPTURE_CALLBACK_ALREADY_REGISTERED = 13,
    FLYCAPTURE_CALLBACK_NOT_REGISTERED = 14,
    FLYCAPTURE_TIMEOUT = 21,  // no frame within the grab time-out
};

// Bus messages passed to callbacks: 2 bus reset (parameter: the bus number),
// 3 device arrival and 4 device removal (parameter: the serial number).
enum {
    FLYCAPTURE_MESSAGE_BUS_RESET = 2,
    FLYCAPTURE_MESSAGE_DEVICE_ARRIVAL = 3,
    FLYCAPTURE_MESSAGE_DEVICE_REMOVAL = 4,
};

// Properties by number.
enum {
    FLYCAPTURE_BRIGHTNESS = 0,
    FLYCAPTURE_AUTO_EXPOSURE = 1,
    FLYCAPTURE_SHUTTER = 12,
    FLYCAPTURE_GAIN = 13,
    FLYCAPTURE_FRAME_RATE = 15,
};

// Pixel formats of the custom-image (Format_7) stream.
enum {
    FLYCAPTURE_MONO8 = 0x1,
    FLYCAPTURE_MONO16 = 0x20,
};

// Grab time-out that waits without limit (the value after initialisation).
#define FLYCAPTURE_INFINITE 0xFFFFFFFFu

typedef void* FlyCaptureContext;
typedef void (*FlyCaptureCallback)(void* pParam, int iMessage, uint32_t ulParam);

// One camera of the bus enumeration.
typedef struct {
    uint32_t serialNumber;
    char modelName[512];
    char vendorName[512];
    int busNumber;
} FlyCaptureCameraRecord;

// A locked frame: valid until its buffer is unlocked.
typedef struct {
    int rows;
    int columns;
    int rowIncrement;      // bytes from one row to the next
    unsigned char* pData;  // first pixel, frame information first when enabled
    uint32_t pixelFormat;  // FLYCAPTURE_MONO8 or FLYCAPTURE_MONO16
    uint32_t bufferIndex;  // in the ring of the context's buffers
} FlyCaptureImage;

// Packet limits of a custom-image geometry; the minimum is also the unit.
typedef struct {
    uint32_t minBytesPerPacket;
    uint32_t maxBytesPerPacket;
} FlyCapturePacketInfo;

const char* flycaptureErrorToString(FlyCaptureError error);

FlyCaptureError flycaptureCreateContext(FlyCaptureContext* pContext);
FlyCaptureError flycaptureDestroyContext(FlyCaptureContext context);
// Binds the context to the camera of that bus enumeration index with
// `buffers` frame buffers of the SDK; ppBuffers must be null.
FlyCaptureError flycaptureInitializePlus(FlyCaptureContext context, unsigned int busIndex,
                                         unsigned int buffers, unsigned char** ppBuffers);

FlyCaptureError flycaptureBusCameraCount(unsigned int* pCount);
// Fills at most *pSize records, in enumeration order; *pSize becomes the
// number filled.
FlyCaptureError flycaptureBusEnumerateCamerasEx(FlyCaptureCameraRecord* pRecords,
                                                unsigned int* pSize);
// Adds (bAdd) or removes a bus-event callback; callbacks run on the SDK's
// own thread, in the order they were added, and hear the events that happen
// while they are registered. A removal returns once no call of it is running,
// unless made from within a callback.
FlyCaptureError flycaptureModifyCallback(FlyCaptureContext context, FlyCaptureCallback callback,
                                         void* pParam, bool bAdd);

FlyCaptureError flycaptureQueryCustomImageEx(FlyCaptureContext context, unsigned int mode,
                                             bool* pbAvailable, unsigned int* pMaxWidth,
                                             unsigned int* pMaxHeight, unsigned int* pUnitWidth,
                                             unsigned int* pUnitHeight, unsigned int* pUnitLeft,
                                             unsigned int* pUnitTop, unsigned int* pPixelFormats);
FlyCaptureError flycaptureGetCustomImagePacketInfo(FlyCaptureContext context, unsigned int mode,
                                                   unsigned int width, unsigned int height,
                                                   uint32_t pixelFormat,
                                                   FlyCapturePacketInfo* pInfo);
FlyCaptureError flycaptureStartCustomImagePacket(FlyCaptureContext context, unsigned int mode,
                                                 unsigned int left, unsigned int top,
                                                 unsigned int width, unsigned int height,
                                                 unsigned int bytesPerPacket, uint32_t pixelFormat);
FlyCaptureError flycaptureStop(FlyCaptureContext context);
FlyCaptureError flycaptureSetGrabTimeoutEx(FlyCaptureContext context, uint32_t timeoutMs);
// The newest frame not yet handed out, or FLYCAPTURE_TIMEOUT after the grab
// time-out (on the process clock).
FlyCaptureError flycaptureLockLatest(FlyCaptureContext context, FlyCaptureImage* pImage);
FlyCaptureError flycaptureUnlock(FlyCaptureContext context, uint32_t bufferIndex);
FlyCaptureError flycaptureUnlockAll(FlyCaptureContext context);

// Raw values; the second value is kept but has no meaning here.
FlyCaptureError flycaptureGetCameraProperty(FlyCaptureContext context, int property,
                                            int32_t* pValueA, int32_t* pValueB, bool* pbAuto);
FlyCaptureError flycaptureSetCameraProperty(FlyCaptureContext context, int property, int32_t valueA,
                                            int32_t valueB, bool bAuto);
FlyCaptureError flycaptureGetCameraPropertyEx(FlyCaptureContext context, int property,
                                              bool* pbOnePush, bool* pbOnOff, bool* pbAuto,
                                              int32_t* pValueA, int32_t* pValueB);
FlyCaptureError flycaptureSetCameraPropertyEx(FlyCaptureContext context, int property,
                                              bool bOnePush, bool bOnOff, bool bAuto,
                                              int32_t valueA, int32_t valueB);
// What the property offers, with its present raw limits; pbOnOff tells whether
// the control is switched on now. Outputs may be null; a property the camera
// lacks answers success with *pbPresent false.
FlyCaptureError flycaptureGetCameraPropertyRangeEx(FlyCaptureContext context, int property,
                                                   bool* pbPresent, bool* pbOnePush,
                                                   bool* pbReadOut, bool* pbOnOff, bool* pbAuto,
                                                   bool* pbManual, int32_t* pMin, int32_t* pMax);
// Absolute values: shutter in ms, gain in dB, frame rate in frames per second.
FlyCaptureError flycaptureGetCameraAbsProperty(FlyCaptureContext context, int property,
                                               float* pValue);
FlyCaptureError flycaptureSetCameraAbsPropertyEx(FlyCaptureContext context, int property,
                                                 bool bOnePush, bool bOnOff, bool bAuto,
                                                 float value);
// *pbPresent: the property has an absolute control; a property the camera lacks
// answers success with *pbPresent false.
FlyCaptureError flycaptureGetCameraAbsPropertyRange(FlyCaptureContext context, int property,
                                                    bool* pbPresent, float* pMin, float* pMax,
                                                    const char** ppUnits,
                                                    const char** ppUnitAbbreviation);

// Registers by offset from the camera's register base 0xFFFF F0F0 0000 (the
// address wraps within 32 bits: 0xFF100200 reaches 0xFFFF F000 0200).
FlyCaptureError flycaptureGetCameraRegister(FlyCaptureContext context, uint32_t offset,
                                            uint32_t* pValue);
FlyCaptureError flycaptureSetCameraRegister(FlyCaptureContext context, uint32_t offset,
                                            uint32_t value);
// Writes the register of every camera on the context's camera's bus.
FlyCaptureError flycaptureSetCameraRegisterBroadcast(FlyCaptureContext context, uint32_t offset,
                                                     uint32_t value);
// Blocks of quadlets at the 48-bit address (addressHigh must be 0xFFFF).
// Quadlets of the user memory carry its bytes in memory order.
FlyCaptureError flycaptureReadRegisterBlock(FlyCaptureContext context, unsigned short addressHigh,
                                            uint32_t addressLow, uint32_t* pBuffer,
                                            uint32_t quadlets);
FlyCaptureError flycaptureWriteRegisterBlock(FlyCaptureContext context, unsigned short addressHigh,
                                             uint32_t addressLow, const uint32_t* pBuffer,
                                             uint32_t quadlets);

// The embedded time stamp of an image (its first four bytes, big-endian cycle
// time): seconds (0-127), cycle count (0-7999), cycle offset (0-3071).
FlyCaptureError flycaptureParseImageTimestamp(FlyCaptureContext context, const unsigned char* pData,
                                              unsigned int* pSeconds, unsigned int* pCount,
                                              unsigned int* pOffset);

#ifdef __cplusplus
}
#endif
