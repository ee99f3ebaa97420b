// The stream forms of both base records of the sensor data under arbitrary
// bytes, as a simulated sensor's data file reaches them. A read that fails
// must raise an Error or a library exception and leave the record as it was;
// a read that succeeds writes a stream that reads back to the same stream;
// nothing may allocate beyond what the input holds.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzLogging.h"
#include "platform/mishap/Error.h"
#include "sensor/CamData.h"
#include "sensor/OisDataV4.h"
#include "sensor/OisDataV5.h"
#include "sensor/SensorDesc.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

template <class Record>
std::string streamOf(const Record& record)
{
    std::ostringstream os(std::ios::binary);
    os << record;
    return os.str();
}

template <class Record>
bool readFrom(const std::string& bytes, Record& record)
{
    std::istringstream in(bytes, std::ios::binary);
    try {
        in >> record;
    } catch (const Error&) {
        return false;
    }
    return true;
}

template <class Record>
void roundTrip(const std::string& input, const Record& start)
{
    Record record(start);
    const std::string before = streamOf(record);
    if (!readFrom(input, record)) {
        check(streamOf(record) == before);
        return;
    }
    std::string once;
    try {
        once = streamOf(record);
    } catch (const Error&) {
        return;  // a version the stream form does not hold
    }
    Record again(start);
    check(readFrom(once, again));
    check(streamOf(again) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);

    osc::OisDataV4 old;
    const unsigned char three[2] = {3, 0};
    old.set(osc::OisDataV4::VersionId, three);
    roundTrip(input, old);

    osc::OisDataV5 record;
    record.setVersionId(6);
    roundTrip(input, record);

    // What the simulation coder does with a stream it read.
    osc::OisDataV5 read;
    if (readFrom(input, read)) {
        SensorDesc desc;
        CamData cam0, cam1;
        try {
            read.toSensorData(osc::OisDataV5::All, desc, cam0, cam1);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
