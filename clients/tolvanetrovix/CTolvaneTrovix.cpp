// The probe driver: connection, host notifications and commands.

#include "clients/tolvanetrovix/CTolvaneTrovix.h"

#include <limits>

#include "clients/tolvanetrovix/DriverInternals.h"
#include "clients/tolvanetrovix/HostInterfaces.h"
#include "clients/tolvanetrovix/TolvaneTrovixSettings.h"
#include "platform/mfc/WinUser.h"
#include "platform/timekeep/Clock.h"

namespace {

// The limit within which a starting server answers the identification.
constexpr double kConnectLimitMs = 20000;
constexpr double kDisconnectLimitMs = 2000;

}  // namespace

namespace tvp {

double nowMs() { return timekeep::Clock::instance().nowMs(); }

void pause(DWORD ms)
{
    // An event nobody sets: the wait serves the calls that reach the apartment.
    static const win::HANDLE never = win::CreateEvent(true, false);
    DWORD index = 0;
    if (!never || FAILED(CoWaitForMultipleHandles(0, ms, 1, &never, &index))) win::Sleep(ms);
}

std::uint32_t registerGlobal(IUnknown* object, REFIID iid)
{
    IGlobalInterfaceTable* table = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table))))
        return 0;
    DWORD cookie = 0;
    if (FAILED(table->RegisterInterfaceInGlobal(object, iid, &cookie))) cookie = 0;
    table->Release();
    return cookie;
}

void revokeGlobal(std::uint32_t cookie)
{
    IGlobalInterfaceTable* table = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table))))
        return;
    table->RevokeInterfaceFromGlobal(cookie);
    table->Release();
}

void infoBox(const char* text)
{
    win::MessageBox(nullptr, text, "", win::MB_OK | win::MB_ICONINFORMATION);
}

}  // namespace tvp

CTolvaneTrovix& CTolvaneTrovix::Instance()
{
    static CTolvaneTrovix driver;
    return driver;
}

CTolvaneTrovix::Point CTolvaneTrovix::Unset()
{
    Point p;
    for (double& v : p.v) v = std::numeric_limits<float>::max();
    return p;
}

CTolvaneTrovix::CTolvaneTrovix() : m_lastPoint(Unset()), m_pendingPosition(Unset())
{
    TVP_TRACE("Create CTolvaneTrovix");
    // The process clock, which the workers read, goes after the driver at exit.
    (void)timekeep::Clock::instance();
    tvp::installDriverLink(this);
}

bool CTolvaneTrovix::Connect(IUnknown* feedback)
{
    TVP_TRACE("CTolvaneTrovix::Connect");
    tvp::arm().ConnectToDevice();
    if (tvp::arm().DeviceHasError()) return false;
    const double start = tvp::nowMs();
    while (!tvp::arm().IsDeviceConnected() && !tvp::arm().DeviceHasError()) {
        if (tvp::nowMs() - start >= kConnectLimitMs) {
            // No answer: a refused identification calls no callback at all.
            TVP_TRACE("CTolvaneTrovix::Connect no connection within " << kConnectLimitMs << " ms");
            tvp::arm().DisconnectFromDevice();
            break;
        }
        tvp::pause(tvp::kPollMs);
    }
    if (tvp::arm().IsDeviceConnected()) {
        if (feedback) {
            const std::uint32_t cookie = tvp::registerGlobal(feedback, IID_HostProbeFeedback);
            if (cookie != 0) m_probeFeedbackCookie = cookie;
        }
        return StartThreads();
    }
    tvp::infoBox("Could not connect to Tolvane Trovix");
    return false;
}

bool CTolvaneTrovix::Disconnect()
{
    TVP_TRACE("CTolvaneTrovix::Disconnect");
    StopThreads();
    ProbingEnd();
    if (const std::uint32_t cookie = m_probeFeedbackCookie.exchange(0)) tvp::revokeGlobal(cookie);
    if (!tvp::arm().DisconnectFromDevice()) return false;
    const double start = tvp::nowMs();
    while (tvp::arm().IsDeviceConnected() && tvp::nowMs() - start < kDisconnectLimitMs)
        tvp::pause(tvp::kPollMs);
    tvp::arm().StopDeviceHandling();
    return true;
}

bool CTolvaneTrovix::ProbingStart(IUnknown* pointSink, bool)
{
    TVP_TRACE("ProbingStart " << m_modeChanged);
    m_aborting = 0;
    if (!tvp::arm().IsDeviceConnected() && !Connect(nullptr)) return false;
    CTolvaneTrovixSettings& settings = CTolvaneTrovixSettings::instance();
    const int interval = settings.GetContinuousTimeDelayMs();
    m_pointInterval = interval > 0 ? static_cast<std::uint32_t>(interval) : 0u;
    m_distanceThreshold = settings.GetContinuousDistanceDistMm() * settings.HostUnitsScalingFactorGet();
    m_nextPointTime = 0;
    {
        std::lock_guard<win::CriticalSection> lock(m_positionLock);
        m_lastPoint = Point{{0, 0, 0, 0, 0, 0}};
    }
    m_armed = 0;
    SetUpRecord();
    TVP_TRACE("ProbingStart sets mode to ");
    ModeSet(settings.GetProbingMode());
    if (pointSink) m_pointSinkCookie = tvp::registerGlobal(pointSink, IID_HostPointSink);
    return true;
}

bool CTolvaneTrovix::ProbingEnd()
{
    TVP_TRACE("ProbingEnd");
    std::uint8_t idle = 0;
    if (!m_aborting.compare_exchange_strong(idle, 1)) {
        TVP_TRACE("ProbingEnd return false");
        return false;
    }
    TVP_TRACE("ProbingEnd aborting");
    SendProbedPoints();
    TVP_TRACE("ProbingEnd aborting ProbedPointSent");
    SendProbePositionAndDirection();
    TVP_TRACE("ProbingEnd aborting ProbePositionAndDirectionSent");
    if (const std::uint32_t cookie = m_pointSinkCookie.exchange(0)) tvp::revokeGlobal(cookie);
    TVP_TRACE("ProbingEnd aborting cookie");
    ModeSet(-1);
    m_aborting = 0;
    TVP_TRACE("ProbingEnd return true");
    return true;
}

void CTolvaneTrovix::ModeSet(int mode)
{
    TVP_TRACE("CTolvaneTrovix::ModeSet m_modeChanged " << mode);
    m_modeChanged = mode;
}

int CTolvaneTrovix::UnitsSet(double factor)
{
    TVP_TRACE("CTolvaneTrovix::UnitsSet(" << factor << ")");
    CTolvaneTrovixSettings& settings = CTolvaneTrovixSettings::instance();
    m_distanceThreshold = settings.GetContinuousDistanceDistMm() * settings.HostUnitsScalingFactorGet();
    return 1;
}

void CTolvaneTrovix::SetDiameter(double diameter)
{
    TVP_TRACE("CTolvaneTrovix::SetDiameter " << diameter);
    const std::uint32_t cookie = m_probeFeedbackCookie;
    tvp::GlobalRef<HostProbeStatusSink> sink(cookie, IID_HostProbeStatusSink);
    if (sink) {
        const double f = CTolvaneTrovixSettings::instance().HostUnitsScalingFactorGet();
        TVP_TRACE("             setIt " << f);
        sink->TipDiameter(diameter * f);
    }
    TVP_TRACE(" end SetDiameter " << sink.get() << " cookie " << cookie);
}

void CTolvaneTrovix::NotifyDeviceStatus(int status)
{
    tvp::GlobalRef<HostProbeStatusSink> sink(m_probeFeedbackCookie, IID_HostProbeStatusSink);
    if (sink) sink->DeviceStatus(status);
}

void CTolvaneTrovix::NotifyConnectionLost()
{
    tvp::GlobalRef<HostProbeFeedback> feedback(m_probeFeedbackCookie, IID_HostProbeFeedback);
    if (feedback) feedback->ConnectionLost();
}

bool CTolvaneTrovix::ExecuteCommandOnApp(const char16_t* command)
{
    tvp::GlobalRef<HostCommandCenter> centre(m_commandCenterCookie, IID_HostCommandCenter);
    if (!centre) return false;
    BSTR text = SysAllocString(command);
    LONG value = 0;
    LONG status = 0;
    bool done = false;
    if (SUCCEEDED(centre->ExecuteCommand(text, &value)))
        done = SUCCEEDED(centre->CommandStatus(value, &status)) && status == 1;
    SysFreeString(text);
    return done;
}

void CTolvaneTrovix::SetUpRecord()
{
    // Thread one reads them while it runs: written once only.
    if (m_record.pProbe == this) return;
    m_record.pCallbackProbePosition = &CTolvaneTrovix::CallbackProbePosition;
    m_record.pProbe = this;
}
