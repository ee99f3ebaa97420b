/*
 * Records what the driver asks of its client library and connects to nothing. Each C function adds
 * its name to one shared call list and, where it is given a handler, keeps it in the same record,
 * so that tests can check the order of calls and then play the server by calling the handlers.
 */
#include "clients/hostdrv/tests/FakeMeasureLink.h"

namespace fakelink {

Record& record()
{
    static Record r;
    return r;
}

std::vector<std::string> calls()
{
    // Returns a copy taken under the lock, so a test can compare it while another thread adds
    // calls.
    std::lock_guard<std::mutex> lock(record().mutex);
    return record().calls;
}

void clearCalls()
{
    std::lock_guard<std::mutex> lock(record().mutex);
    record().calls.clear();
}

}  // namespace fakelink

namespace {

template <class F>
void keep(const char* name, F& slot, F f)
{
    std::lock_guard<std::mutex> lock(fakelink::record().mutex);
    fakelink::record().calls.push_back(name);
    slot = f;
}

}  // namespace

extern "C" {

void setConnectionCB(ConnectionCB f) { keep("setConnectionCB", fakelink::record().connection, f); }
void setMeasureCB(MeasureCB f) { keep("setMeasureCB", fakelink::record().measure, f); }
void setStylusCB(StylusCB f) { keep("setStylusCB", fakelink::record().stylus, f); }
void setValidateCB(ButtonCB f) { keep("setValidateCB", fakelink::record().validate, f); }
void setCancelCB(ButtonCB f) { keep("setCancelCB", fakelink::record().cancel, f); }

void openOmbrelConnection(const char* clientName)
{
    std::lock_guard<std::mutex> lock(fakelink::record().mutex);
    fakelink::record().calls.push_back("openOmbrelConnection");
    // A null name is kept as an empty string, since std::string cannot be built from null.
    fakelink::record().clientName = clientName ? clientName : "";
}

void closeOmbrelConnection(void)
{
    std::lock_guard<std::mutex> lock(fakelink::record().mutex);
    fakelink::record().calls.push_back("closeOmbrelConnection");
}

}  // extern "C"
