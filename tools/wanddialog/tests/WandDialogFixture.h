#pragma once

// The wireless-probe dialog against a simulated radio dongle on COM5 (the
// other ports lead nowhere) with one probe of known parameters, ranges and a
// memory of 3072 bytes holding a known record, on the manual clock. The
// dialog runs modally on the test's thread; the test's thread timers click
// its picture.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/dudovoz/dudovoz.h"
#include "devices/probe/ProbeData.h"
#include "devices/probe/ProbeDataV1Coder.h"
#include "platform/portlib/sim/dongle/DongleSim.h"
#include "platform/timekeep/Clock.h"
#include "testing/AsyncTestSupport.h"
#include "testing/DongleTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/ProbeRecords.h"
#include "testing/TestSupport.h"
#include "tools/wanddialog/WandDialogDlg.h"
#include "tools/wanddialog/WandDialogLibrary.h"

namespace wandtest {

constexpr std::uint32_t kProbe = 0x1234;  // 4660
constexpr std::uint32_t kDongle = 0x0001;
constexpr std::size_t kMemorySize = 3072;

inline ProbeData knownRecord()
{
    return testsupport::probeRecord("KNOWN", {{6, 10, 0, 0}, {6, 0, 20, 0}, {6, -10, 0, 5}, {6, 0, -20, 5}},
                                    {0, 0, 1}, 120, 0x4321);
}

// The lines of a text file.
inline std::vector<std::string> linesOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool exists(const std::string& path) { return std::ifstream(path).good(); }

// The memory image of a record, then zeros to the memory's size.
inline donglesim::Bytes memoryOf(const ProbeData& record)
{
    std::string image;
    ProbeDataV1Coder coder{boost::shared_ptr<DataHandler>()};
    EXPECT_TRUE(coder.convertToString(record, image));
    donglesim::Bytes bytes(image.begin(), image.end());
    bytes.resize(kMemorySize, 0);
    return bytes;
}

// The record the probe's memory decodes to (false: it does not).
inline bool decodeMemory(const donglesim::Bytes& memory, ProbeData& record)
{
    ProbeDataV1Coder coder{boost::shared_ptr<DataHandler>()};
    return coder.convertFromString(std::string(memory.begin(), memory.end()), record);
}

// The steps of the thread timers, 50 ms after each other, each run once.
struct TimerSteps {
    static std::vector<std::function<void()>>& steps()
    {
        static std::vector<std::function<void()>> s;
        return s;
    }
    static void tick(HWND, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(nullptr, id);
        auto& s = steps();
        if (s.empty()) return;
        const std::function<void()> step = s.front();
        s.erase(s.begin());
        // The next tick is armed once this step is done: the step's own
        // dispatching (a click, a grab) must not run it.
        step();
        if (!s.empty()) SetTimer(nullptr, 0, 50, &TimerSteps::tick);
    }
};

class WandDialogTest : public ::testing::Test {
protected:
    WandDialogTest() : clock(0.0)
    {
        static const bool initialised = (InitWandDialogDLL(), true);
        (void)initialised;
        testsupport::bindMissingPorts();
        sim.reset(new donglesim::DongleSim("COM5"));
        probe = addKnownProbe(*sim, kProbe);
    }
    ~WandDialogTest() override
    {
        TimerSteps::steps().clear();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (closePort() == DE_Busy && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        sim.reset();
        testsupport::unbindPorts();
        // Dumps of this test reach no file of the next one.
        CWandDialogDlg forget;
        forget.getOutputTo("");
    }

    static std::size_t addKnownProbe(donglesim::DongleSim& dongle, std::uint32_t address)
    {
        const std::size_t index = dongle.addProbe(static_cast<std::uint16_t>(address));
        donglesim::ProbeState p = dongle.probe(index);
        p.capabilities[10] = static_cast<long>(kMemorySize);
        p.memory = memoryOf(knownRecord());
        p.hardwareVersion = 0x01020003;
        p.firmwareVersion = 0x0203000A;
        dongle.setProbe(index, p);
        return index;
    }

    // The dongle's port opened by the test, as another window would have.
    void openPort() { ASSERT_EQ(DE_Success, usePort(reinterpret_cast<const unsigned char*>("COM5"))); }

    // Runs the dialog modally, the steps run by thread timers 50 ms apart
    // (the clock moved on by a pump of 50 ms steps: timers and scan pauses).
    INT_PTR runDialog(CWandDialogDlg& dialog, std::vector<std::function<void()>> steps = {})
    {
        TimerSteps::steps() = std::move(steps);
        timerPump.reset(new testsupport::ClockPump(50.0));
        if (!TimerSteps::steps().empty()) SetTimer(nullptr, 0, 50, &TimerSteps::tick);
        const INT_PTR result = dialog.DoModal();
        timerPump.reset();
        return result;
    }
    // Runs `call` (in a step) with waits of these lengths ended on the clock
    // in place of the timers' pump (two pumps would miss each other's steps).
    void withWaitsEnded(std::vector<double> stepsMs, const std::function<void()>& call)
    {
        timerPump.reset();
        {
            testsupport::ClockPumpAny pump(std::move(stepsMs));
            call();
        }
        timerPump.reset(new testsupport::ClockPump(50.0));
    }

    // A click on the middle of the dialog's visible picture button.
    void clickPicture(CWandDialogDlg& dialog)
    {
        for (int id : {CWandDialogDlg::IDC_MYIMAGE1, CWandDialogDlg::IDC_MYIMAGE2}) {
            HWND button = GetDlgItem(dialog.m_hWnd, id);
            if (!button || !IsWindowVisible(button)) continue;
            RECT r;
            GetClientRect(button, &r);
            input.click(button, POINT{r.right / 2, r.bottom / 2});
            return;
        }
        ADD_FAILURE() << "no picture shown";
    }

    donglesim::ProbeState probeState() const { return sim->probe(probe); }

    timekeep::ManualClock clock;
    std::unique_ptr<testsupport::ClockPump> timerPump;
    std::unique_ptr<donglesim::DongleSim> sim;
    std::size_t probe = 0;
    testsupport::InputDriver input;
    testsupport::TempDir dir{"wanddialog"};
};

}  // namespace wandtest
