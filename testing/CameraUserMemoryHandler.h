#pragma once

// A data handler over the user memory of a camera (simulated cameras
// included): the stored memory of a second-generation sensor's camera. It
// answers from within each call; a camera refusal answers with failure.

#include <vector>

#include "cameras/IEEE1394Camera.h"
#include "platform/hwgate/DataHandler.h"
#include "platform/mishap/Error.h"

namespace testsupport {

class CameraUserMemoryHandler : public DataHandler {
public:
    explicit CameraUserMemoryHandler(IEEE1394Camera& camera) : _camera(camera) {}

    bool isSrcAvailable() override { return true; }

    void read(unsigned long offset, unsigned long size) override
    {
        std::vector<unsigned char> bytes(size);
        bool ok = true;
        try {
            _camera.readUserMemory(offset, bytes.data(), size);
        } catch (const Error&) {
            ok = false;
            setError(DHE_Failed);
        }
        if (getCB()) getCB()->onDataRed(ok, offset, size, ok ? bytes.data() : nullptr);
    }

    void save(unsigned long offset, unsigned long size,
              boost::shared_array<unsigned char> bytes) override
    {
        bool ok = true;
        try {
            _camera.writeUserMemory(offset, bytes.get(), size);
        } catch (const Error&) {
            ok = false;
            setError(DHE_Failed);
        }
        if (getCB()) getCB()->onDataSaved(ok, offset, size, bytes.get());
    }

private:
    IEEE1394Camera& _camera;
};

}  // namespace testsupport
