// The probe driver's probing loop, its decision function and the delivery of
// recorded points and probe positions to the host.

#include <cmath>
#include <mutex>

#include "clients/tolvanetrovix/CTolvaneTrovix.h"
#include "clients/tolvanetrovix/DriverInternals.h"
#include "clients/tolvanetrovix/HostInterfaces.h"

namespace {

// The pause in ms that the two Send functions return to their caller.
constexpr DWORD kDeliveryMs = 50;
constexpr double kMessageBoxSpacingMs = 3000;

// When the next "Message" box may come (process clock, ms).
std::atomic<double> g_messageBoxTime{0};

// The control state of the probing loop running on this thread.
thread_local const std::atomic<int>* t_loopState = nullptr;

// Lets every early return below free its arrays without further code.
struct ArrayDeleter {
    void operator()(SAFEARRAY* a) const { SafeArrayDestroy(a); }
};
using Array = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

// Values `from` to `from + 2` of each point, as floats, in order.
Array floatsOf(const std::vector<CTolvaneTrovix::Point>& points, int from)
{
    // Three floats per point, so 4 points make 12 elements. With `from` 3, the elements are v[3]
    // to v[5] of the first point, then those of the second.
    Array a(SafeArrayCreateVector(VT_R4, 0, static_cast<ULONG>(3 * points.size())));
    if (!a) return a;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(a.get(), &data))) return Array();
    float* out = static_cast<float*>(data);
    for (const CTolvaneTrovix::Point& p : points)
        for (int i = 0; i < 3; ++i) *out++ = static_cast<float>(p.v[from + i]);
    SafeArrayUnaccessData(a.get());
    return a;
}

}  // namespace

// Sets the layout the rest relies on: v[0] to v[2] the position, v[3] to v[5] the direction.
// FlushProbedPoints picks them apart with offsets 0 and 3.
CTolvaneTrovix::Point CTolvaneTrovix::PointOf(const SCallBackRecordData& record)
{
    Point p;
    for (int i = 0; i < 3; ++i) {
        p.v[i] = record.position[i];
        p.v[3 + i] = record.direction[i];
    }
    return p;
}

// One turn of the loop: take over a requested mode, wait for a record, then record the point or
// end the probing. `state` must outlive the wait, because Decide reads it through t_loopState.
void CTolvaneTrovix::ProbingCycle(const std::atomic<int>& state)
{
    t_loopState = &state;
    TVP_TRACE("ThreadProcOne while");
    const int requested = m_modeChanged;
    if (requested != E_NO_NEW_MODE) {
        TVP_TRACE("ThreadProcOne mode  to " << requested);
        m_currentMode = requested;
        int expected = requested;  // a mode set meanwhile stays requested
        // If mode 1 was requested and 2 is set meanwhile, the exchange fails and 2 stays; Decide
        // then stops the coming wait and the next cycle takes it over.
        m_modeChanged.compare_exchange_strong(expected, E_NO_NEW_MODE);
        TVP_TRACE("ThreadProcOne mode set back to E_NO_NEW_MODE");
        tvp::GlobalRef<HostProbeFeedback2> feedback(m_probeFeedbackCookie, IID_HostProbeFeedback2);
        if (feedback)
            feedback->ContinuousMode(requested == 1 || requested == 2 ? VARIANT_TRUE : VARIANT_FALSE);
    }
    TVP_TRACE("ThreadProcOne WaitForRecord launched ");
    const bool ok = tvp::arm().WaitForRecord(m_record);
    TVP_TRACE("ThreadProcOne WaitForRecord returned " << ok);
    if (state == E_CONTROL_OFF) {
        // Killed during the wait: what it brought is not this loop's any more.
        TVP_TRACE("ThreadProcOne stopped");
        return;
    }
    const double now = tvp::nowMs();
    // Copied now because the next wait clears the record's flags on entry, while Decide still
    // needs the last end button during that wait.
    m_lastHasProbeData = static_cast<std::uint16_t>(m_record.bHasProbeData);
    m_lastEndButton = static_cast<std::uint16_t>(m_record.endButton);
    m_lastValidate = static_cast<std::uint16_t>(m_record.validate);
    m_lastCancel = static_cast<std::uint16_t>(m_record.cancel);
    if (m_lastEndButton) TVP_TRACE("ThreadProcOne has E_BUTTON_END");
    if (ok) {
        const int mode = m_currentMode;
        if (tvp::arm().DeviceHasError()) {
            // (A time more than the spacing before it: the clock started again.)
            const double boxTime = g_messageBoxTime;
            // A box at 10000 holds back others until 13000. If the clock restarts and reads 500,
            // the remaining 12500 exceeds 3000 and the box is allowed again.
            if (mode != -1 && (now >= boxTime || boxTime - now > kMessageBoxSpacingMs)) {
                g_messageBoxTime = now + kMessageBoxSpacingMs;
                tvp::infoBox("Message");
            }
        } else {
            const Point point = PointOf(m_record);
            SetPendingPosition(point);
            bool record = false;
            // Mode 0 records each point. Modes 1 and 2 record the first point after arming, then
            // go by elapsed time and by distance.
            if (mode == 0) {
                record = true;
            } else if (mode == 1) {
                std::uint8_t unarmed = 0;
                // With an interval of 200, a point recorded at 1000 makes the next due at 1200:
                // one at 1150 is left out, one at 1200 is taken.
                record = m_armed.compare_exchange_strong(unarmed, 1) || now >= m_nextPointTime;
            } else if (mode == 2) {
                std::uint8_t unarmed = 0;
                if (m_armed.compare_exchange_strong(unarmed, 1)) {
                    record = true;
                } else {
                    // Measured from the last recorded point, not the last one seen, so slow
                    // movement adds up. With threshold 5 and the last point at the origin, (3, 4,
                    // 0) lies at exactly 5 and is left out; (3, 4, 1) is recorded.
                    const Point last = GetLastPoint();
                    const double d = std::hypot(point.v[0] - last.v[0], point.v[1] - last.v[1],
                                                point.v[2] - last.v[2]);
                    record = d > m_distanceThreshold;
                }
            }
            if (record) {
                // Last point and next time move on only when the list took the point; a refused
                // one makes the next point due at once.
                if (AddProbedPoint(point, false)) {
                    SetLastPoint(point);
                    m_nextPointTime = static_cast<std::uint32_t>(now) + m_pointInterval;
                } else {
                    m_nextPointTime = 0;
                }
            }
        }
    } else if (m_modeChanged == E_NO_NEW_MODE) {
        TVP_TRACE("ThreadProcOne has !bResultWait && pProbe->m_modeChanged == E_NO_NEW_MODE");
        TVP_TRACE("ThreadProcOne has !pProbe->m_ProbingIsPaused");
        ThreadEndProbingLaunch();
    }
    TVP_TRACE("ThreadProcOne while end");
    win::Sleep(tvp::kPollMs);
}

// Reaches the driver through the record, as the pointer is to a plain function; a record without a
// driver stops the wait.
int CTolvaneTrovix::CallbackProbePosition(SCallBackRecordData& record)
{
    return record.pProbe ? record.pProbe->Decide(record) : E_TPO_SHOULDSTOP;
}

int CTolvaneTrovix::Decide(SCallBackRecordData& record)
{
    if (record.endButton == 1) TVP_TRACE("SCallBackRecordData has E_BUTTON_END " << &record);
    // The flag outlives the cycle within a wait, so it is cleared after the command; otherwise
    // each further cycle would undo another point.
    if (record.cancel == 1) {
        const bool done = ExecuteCommandOnApp(u"PROBE UNDO_LAST_POINT");
        TVP_TRACE("ExecuteCommandOnApp PROBE UNDO_LAST_POINT " << done);
        record.cancel = 0;
    }
    if (record.endButton == 1) TVP_TRACE("Has  E_BUTTON_END");
    // A cycle without a measured point disarms modes 1 and 2, so the next measured point is
    // recorded whatever the time or distance.
    if (record.bHasProbeData == 0) m_armed = 0;
    // Done ahead of the stop checks and in each call, so the host's position display follows the
    // probe between measured points too.
    SetPendingPosition(PointOf(record));
    if (t_loopState && *t_loopState == E_CONTROL_OFF) {
        // A kill ends the wait at once, not only at the next mode change.
        TVP_TRACE("E_TPO_SHOULDSTOP as the thread is stopped");
        return E_TPO_SHOULDSTOP;
    }
    if (tvp::arm().DeviceHasError()) {
        TVP_TRACE("E_TPO_SHOULDSTOP as DeviceHasError() == true");
        return E_TPO_SHOULDSTOP;
    }
    if (!tvp::arm().IsDeviceConnected()) {
        TVP_TRACE("E_TPO_SHOULDSTOP as IsDeviceConnected() == false");
        return E_TPO_SHOULDSTOP;
    }
    // An end press stops the wait unless the wait before already returned with one. Clearing the
    // flag keeps m_lastEndButton at 0, so the next press counts again.
    if (record.endButton == 1 && m_lastEndButton == 0) {
        TVP_TRACE("E_TPO_SHOULDSTOP as E_BUTTON_END ");
        TVP_TRACE("set E_BUTTON_END to 0");
        record.endButton = 0;
        return E_TPO_SHOULDSTOP;
    }
    // This verdict makes WaitForRecord return true, so ProbingCycle does not launch the end of
    // probing as it would after false. AddProbedPoint then refuses the unmeasured position.
    if (m_aborting == 1) {
        TVP_TRACE("E_WFR_SHOULDSTOP as pProbe->m_aborting");
        return E_WFR_SHOULDSTOP;
    }
    if (m_modeChanged != E_NO_NEW_MODE) {
        TVP_TRACE("E_TPO_SHOULDSTOP as pProbe->m_modeChanged");
        return E_TPO_SHOULDSTOP;
    }
    return E_WFR_CONTINUE;
}

// While aborting, points are refused unless `force` is set. A nonzero m_activeList selects list A,
// zero list B.
bool CTolvaneTrovix::AddProbedPoint(const Point& point, bool force)
{
    if (!force && m_aborting == 1) return false;
    std::lock_guard<win::CriticalSection> lock(m_listLock);
    (m_activeList ? m_listA : m_listB).push_back(point);
    return true;
}

void CTolvaneTrovix::SetLastPoint(const Point& point)
{
    std::lock_guard<win::CriticalSection> lock(m_positionLock);
    m_lastPoint = point;
}

CTolvaneTrovix::Point CTolvaneTrovix::GetLastPoint()
{
    std::lock_guard<win::CriticalSection> lock(m_positionLock);
    return m_lastPoint;
}

// One slot: a newer position replaces one not yet delivered, so the host gets the latest and not a
// backlog.
void CTolvaneTrovix::SetPendingPosition(const Point& point)
{
    std::lock_guard<win::CriticalSection> lock(m_positionLock);
    m_pendingPosition = point;
    m_pendingIsNew = 1;
}

// Fills `point` in either case; the result tells whether it was set since the last call.
bool CTolvaneTrovix::TakePendingPosition(Point& point)
{
    std::lock_guard<win::CriticalSection> lock(m_positionLock);
    point = m_pendingPosition;
    const bool fresh = m_pendingIsNew != 0;
    m_pendingIsNew = 0;
    return fresh;
}

void CTolvaneTrovix::DropPendingState()
{
    // What the probing loop last saw belongs to the connection before: the
    // next one starts as the first did, from no position.
    for (int i = 0; i < 3; ++i) m_record.position[i] = m_record.direction[i] = 0;
    // Covers the pending position only. m_record above is also written by WaitForRecord without
    // this lock, so no wait may be running at this time.
    std::lock_guard<win::CriticalSection> lock(m_positionLock);
    m_pendingPosition = Unset();
    m_pendingIsNew = 0;
}

// Returns a copy and takes nothing; the inactive list comes first, then the one being filled.
std::vector<CTolvaneTrovix::Point> CTolvaneTrovix::RecordedPoints()
{
    std::lock_guard<win::CriticalSection> lock(m_listLock);
    std::vector<Point> all = m_activeList ? m_listB : m_listA;
    const std::vector<Point>& active = m_activeList ? m_listA : m_listB;
    all.insert(all.end(), active.begin(), active.end());
    return all;
}

bool CTolvaneTrovix::FlushProbedPoints(ULONG& count)
{
    std::vector<Point> taken;
    Array positions, directions;
    {
        // The delivery lock is taken outside the list lock; keep this order wherever both are
        // needed. The list lock covers just the swap, so the probing loop can go on adding points
        // while the arrays are built.
        std::lock_guard<win::CriticalSection> delivery(m_deliveryLock);
        {
            std::lock_guard<win::CriticalSection> lock(m_listLock);
            // With 5 points in list A and m_activeList 1, the 5 move to `taken`, A is left empty
            // and new points go to B.
            taken.swap(m_activeList ? m_listA : m_listB);
            m_activeList = m_activeList ? 0 : 1;
        }
        if (!taken.empty()) {
            positions = floatsOf(taken, 0);
            directions = floatsOf(taken, 3);
        }
    }
    count = 0;
    if (taken.empty()) return true;
    if (!positions || !directions) {
        TVP_TRACE("FlushProbedPoints: " << taken.size() << " points lost, no memory for their arrays");
        return false;
    }
    // The host is called with both locks released, so a call back into the driver from there
    // cannot block on them.
    tvp::GlobalRef<HostPointSink> sink(m_pointSinkCookie, IID_HostPointSink);
    if (!sink) return false;
    // Plain copies of the pointers for the call; the arrays stay owned by this function and are
    // destroyed when it returns.
    SAFEARRAY* p = positions.get();
    SAFEARRAY* d = directions.get();
    const HRESULT hr = sink->ReceivePoints(&p, &d, 0);
    if (FAILED(hr)) {
        TVP_TRACE("FlushProbedPoints: " << taken.size() << " points lost, the host answered " << hr);
        return false;
    }
    // Set only after the host accepted the points; an empty list succeeds with 0. Points from a
    // failed delivery do not return to the list.
    count = static_cast<ULONG>(taken.size());
    return true;
}

DWORD CTolvaneTrovix::SendProbedPoints()
{
    ULONG count = 0;
    if (FlushProbedPoints(count) && count >= 1) {
        tvp::GlobalRef<HostProbeFeedback> feedback(m_probeFeedbackCookie, IID_HostProbeFeedback);
        if (feedback) {
            // Read separately from the delivered list, so with the loop still running it need not
            // be the last of the points just sent.
            const Point last = GetLastPoint();
            feedback->LastPoint(last.v[0], last.v[1], last.v[2]);
        }
    }
    const int mode = m_currentMode;
    // Returns 50 for modes 1 and 2, which record repeatedly, and 0 for other modes.
    return mode == 1 || mode == 2 ? kDeliveryMs : 0;
}

DWORD CTolvaneTrovix::SendProbePositionAndDirection()
{
    Point p;
    // With no position set since the last call the host is not called.
    if (!TakePendingPosition(p)) return kDeliveryMs;
    tvp::GlobalRef<HostProbeFeedback2> feedback2(m_probeFeedbackCookie, IID_HostProbeFeedback2);
    if (feedback2) {
        feedback2->ProbePositionDirection(p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5]);
    } else {
        // A host without the newer interface gets the position alone, without the direction.
        tvp::GlobalRef<HostProbeFeedback> feedback(m_probeFeedbackCookie, IID_HostProbeFeedback);
        if (feedback) feedback->ProbePosition(p.v[0], p.v[1], p.v[2]);
    }
    return kDeliveryMs;
}
