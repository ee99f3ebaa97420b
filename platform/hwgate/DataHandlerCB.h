#pragma once

// Receiver of a data handler's answers. offset and size give the span of the
// call answered; bytes stay valid for size bytes during the call only.
class DataHandlerCB {
public:
    virtual ~DataHandlerCB() = default;
    virtual void onDataRed(bool ok, unsigned long offset, unsigned long size,
                           unsigned char* bytes) = 0;
    virtual void onDataSaved(bool ok, unsigned long offset, unsigned long size,
                             unsigned char* bytes) = 0;
    // The handler met an error of its own, outside an answer.
    virtual void onError() = 0;
};
