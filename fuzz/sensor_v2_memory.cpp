// A camera-0 memory of the second generation under arbitrary bytes. The read
// must end exactly once, with every failure reported through the callbacks,
// never a crash, a read outside the bytes the handler delivered or a huge
// allocation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "correction/residual_mesh/RegularMesh.h"
#include "fuzz/FuzzLogging.h"
#include "sensor/SensorDataV2Coder.h"
#include "testing/MemoryDataHandler.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

struct Ends : SensorDataCoderCB {
    int reads = 0;
    int saves = 0;
    bool ok = false;
    void onAllRed(bool result) override
    {
        ++reads;
        ok = result;
    }
    void onSaved(bool) override { ++saves; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    boost::shared_ptr<testsupport::MemoryDataHandler> handler(
        new testsupport::MemoryDataHandler(std::vector<unsigned char>(data, data + size)));
    talvik::SensorDataV2Coder coder;
    coder.setStereoCamId(su::Camera0);
    coder.setDataHandler(handler);
    handler->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
    boost::shared_ptr<Ends> ends(new Ends);
    coder.setCB(ends);
    coder.readAll();
    check(ends->reads == 1 && ends->saves == 0);
    check(ends->ok || coder.getError() != SensorDataCoder::DCE_None);
    const CamData& camera = coder.getCameraData(CamIdx0);
    if (coder.wereResidualLoaded()) {
        check(camera.getResidualMeshU() && camera.getResidualMeshV());
        camera.getResidualsChecksum();
    }
    handler->setCB(boost::shared_ptr<DataHandlerCB>());
    return 0;
}
