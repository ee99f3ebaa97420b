/*
 * Drives a client core against a scripted server within the test and turns each host callback into
 * a line of text that can be compared. MetroFixture points the registry store at the test's
 * folder, and coreFor writes the settings there before it builds the core. ConnectedFixture adds
 * the peer and takes the core through identification, after which a test reads its requests with
 * sent(). The callback record and the thread gate are one per process: SetUp empties the record,
 * while the gate has to be closed again with arm() before it is used a second time.
 */
#pragma once

// A client core on settings of the test: a registry store and a data folder
// of its own, the host's callbacks recorded.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clients/measurelink/core/MetroOmbrelClient.h"
#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/StPacket.h"
#include "platform/win/Kernel.h"
#include "platform/win/Registry.h"
#include "platform/win/Window.h"
#include "settings/OisSettings.h"
#include "settings/Settings.h"
#include "support/admin/WendrixProductReg.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/ScriptedPeer.h"
#include "testing/TestSupport.h"

namespace metrotest {

// Host callbacks as texts with the threads they ran on.
struct HostCalls {
    // Guards both vectors, which grow and empty together, so that threads[i] is the thread on
    // which calls[i] ran.
    std::mutex m;
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;

    void add(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m);
        calls.push_back(text);
        threads.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so a test can walk through it while callbacks go on
    // adding.
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> lock(m);
        return calls;
    }
    std::size_t size()
    {
        std::lock_guard<std::mutex> lock(m);
        return calls.size();
    }
    // Counts whole texts only: count("validate") leaves out "long validate".
    std::size_t count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m);
        std::size_t n = 0;
        for (const auto& c : calls) n += c == text;
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m);
        calls.clear();
        threads.clear();
    }
};

// The callbacks are plain functions without a context argument, so they reach their record through
// this one static object.
inline HostCalls& hostCalls()
{
    static HostCalls calls;
    return calls;
}

inline void onConnection(bool ok) { hostCalls().add(ok ? "connection true" : "connection false"); }
inline void onStylii(int n, const char** names, double* diameters)
{
    std::string text = "stylii " + std::to_string(n);
    for (int i = 0; i < n; ++i)
        text += std::string(" ") + names[i] + "/" + std::to_string(diameters[i]);
    // Tells an empty list with null pointers, "stylii 0", from one that came with arrays, "stylii
    // 0 buffers".
    if (n == 0 && (names || diameters)) text += " buffers";
    hostCalls().add(text);
}
inline void onValidate() { hostCalls().add("validate"); }
inline void onCancel() { hostCalls().add("cancel"); }
inline void onLValidate() { hostCalls().add("long validate"); }
inline void onLCancel() { hostCalls().add("long cancel"); }
inline void onPose(const char* name, double time, double* m, int n, std::uint32_t* targets,
                   int mode)
{
    // Of the matrix only m[3] goes into the text. Numbers pass through std::to_string, so a time
    // of 12.5 is recorded as 12.500000.
    std::string text = std::string("pose ") + name + " " + std::to_string(time) + " " +
                       std::to_string(m[3]) + " " + std::to_string(n) + " " +
                       (targets ? "buffer" : "null") + " " + std::to_string(mode);
    // Reads n entries, so targets may be null only when n is 0.
    for (int i = 0; i < n; ++i) text += " " + std::to_string(targets[i]);
    hostCalls().add(text);
}
inline void onStatus(bool a, bool b, bool c, bool d, bool e)
{
    hostCalls().add(std::string("status ") + (a ? "1" : "0") + (b ? "1" : "0") + (c ? "1" : "0") +
                    (d ? "1" : "0") + (e ? "1" : "0"));
}
// The value is dropped on purpose: the text serves as a mark. Once it is in the record, whatever
// ran earlier on the same thread is there too.
inline void onFrameRate(double) { hostCalls().add("fence"); }
inline void onFrameRateValue(double f) { hostCalls().add("frame rate " + std::to_string(f)); }
inline void onMeasure(double* p, double* d, int mode)
{
    hostCalls().add("measure " + std::to_string(p[0]) + " " + std::to_string(p[2]) + " " +
                    std::to_string(d[1]) + " " + std::to_string(mode));
}
inline void onDetectSet(const char* name, bool ok, int result)
{
    hostCalls().add(std::string("detect ") + name + " " + (ok ? "1" : "0") + " " +
                    std::to_string(result));
}
inline void onWCS(const char* required, bool requiredStatic, bool match, const char* name,
                  bool isStatic)
{
    hostCalls().add(std::string("wcs ") + required + " " + (requiredStatic ? "1" : "0") + " " +
                    (match ? "1" : "0") + " " + name + " " + (isStatic ? "1" : "0"));
}
inline void onStylusInfo(const char* name, double d)
{
    hostCalls().add(std::string("stylus ") + name + " " + std::to_string(d));
}

// Holds the client thread inside a host callback until opened (or 10 s).
struct ClientThreadGate {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, open = false;

    static ClientThreadGate& get()
    {
        static ClientThreadGate gate;
        return gate;
    }
    static void hold()
    {
        // Takes no arguments, so it can itself be installed as a plain callback. The flag is set
        // under the lock, so waitEntered sees it even when it starts later, and the wait gives the
        // lock up so that release() can get in.
        ClientThreadGate& g = get();
        std::unique_lock<std::mutex> lock(g.m);
        g.entered = true;
        g.cv.notify_all();
        g.cv.wait_for(lock, std::chrono::seconds(10), [&] { return g.open; });
    }
    // False means that no callback reached the gate within 10 s.
    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return entered; });
    }
    // Closed again, for the next hold.
    void arm()
    {
        std::lock_guard<std::mutex> lock(m);
        // With open left true the next hold would return at once. Call this only after the
        // previous hold has returned, since a hold that has not yet seen open would go on waiting.
        entered = open = false;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

// Windows and threads of the message core.
inline std::size_t liveWindows()
{
    win::detail::Kernel& k = win::detail::kernel();
    std::lock_guard<std::mutex> lock(k.m);
    return k.windows.size();
}
inline std::size_t liveThreads()
{
    win::detail::Kernel& k = win::detail::kernel();
    std::lock_guard<std::mutex> lock(k.m);
    return k.threads.size();
}

// The registry store in a folder of the test; "Data path" and the
// connection settings written on demand.
struct MetroFixture : ::testing::Test {
    testsupport::TempDir dir;
    std::string data;

    void SetUp() override
    {
        win::setRegistryStoreRoot(dir / "registry");
        data = dir / "data";
        // An output stream creates no folders, so writeConfig depends on this one.
        boost::filesystem::create_directories(data + "/config");
        boost::filesystem::create_directories(data + "/log");
        hostCalls().clear();
    }
    void TearDown() override
    {
        MetroOmbrelClient::setInstance(nullptr);
        win::setRegistryStoreRoot("");
    }

    void writeDataPath(const std::string& path)
    {
        admin::WendrixProductReg reg;
        reg.setModeReadOnly(false);
        reg.setProduct("KorvoViewer");
        reg.setVersion(1, 1);
        reg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
        reg.setNature(admin::WendrixProductReg::SOFTWARE);
        reg.setDomain(admin::WendrixProductReg::CONFIG);
        reg.open();
        reg.setValue("Data path", path);
        reg.close();
    }
    void writeConfig(const std::string& address, std::uint32_t port)
    {
        OisSettings settings;
        settings._sServerAddress = address;
        settings._nCommPort = port;
        // Truncating makes a second call replace the earlier settings. The stream closes at the
        // end of the function, so the file is complete when the caller goes on.
        std::ofstream os(data + "/config/configOSP.cfg", std::ios::binary | std::ios::trunc);
        save(os, BINARY_ARCHIVE, &settings);
    }
    // A core that connects to `port` of 127.0.0.1; the event handlers
    // report to it.
    std::unique_ptr<MetroOmbrelClient> coreFor(unsigned short port)
    {
        writeDataPath(data);
        writeConfig("127.0.0.1", port);
        auto core = std::make_unique<MetroOmbrelClient>();
        // Only a raw pointer is registered; the caller owns the core and must keep it alive while
        // handlers can report to it.
        MetroOmbrelClient::setInstance(core.get());
        return core;
    }
};

// Pumps the calling thread (a server door may live on it) until `done`.
template <class F>
bool waitFor(F done)
{
    return win::pumpMessagesUntil([&] { return done(); });
}

using testsupport::ScriptedPeer;

// A core identified by a scripted peer (state 8), in the interface mode
// given; the peer has read every request of the identification.
struct ConnectedFixture : MetroFixture {
    // Declared before the core, so the peer is destroyed after it.
    ScriptedPeer peer;
    std::unique_ptr<MetroOmbrelClient> core;

    // A failed ASSERT leaves only this function. Called from SetUp, it also keeps the test body
    // from running.
    void connectIn(int interfaceMode)
    {
        core = coreFor(peer.port());
        ASSERT_TRUE(core->setInterfaceMode(interfaceMode));
        core->setMetrologyId("Host");
        core->connect(true);
        // The name matches the one given to setMetrologyId above.
        peer.identify("Host");
        peer.sendTips();
        ASSERT_TRUE(waitFor([&] { return core->getConnectStatus() == 8; }));
    }
    void TearDown() override
    {
        // The core ends while the registry store is still the test's own; the base class resets
        // that afterwards.
        core.reset();
        MetroFixture::TearDown();
    }
    // The next request the peer reads.
    testsupport::PacketValue sent() { return peer.next(); }
};

}  // namespace metrotest
