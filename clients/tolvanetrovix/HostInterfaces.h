#pragma once

#include "platform/com/ObjBase.h"
#include "platform/com/OleAuto.h"

// The host inspection package's interfaces that the plug-in calls, with their
// ids. Slots are counted from 0, IUnknown's three first; a slot the plug-in
// does not call is a placeholder that answers E_NOTIMPL.

// The host's settings store: typed values by section and key.
struct HostSettingsStore : IUnknown {
    virtual HRESULT GetDouble(BSTR section, BSTR key, double* value) = 0;  // 3
    virtual HRESULT SetDouble(BSTR section, BSTR key, double value) = 0;   // 4
    virtual HRESULT GetInt(BSTR section, BSTR key, LONG* value) = 0;       // 5
    virtual HRESULT SetInt(BSTR section, BSTR key, LONG value) = 0;        // 6
    virtual HRESULT Slot7() { return E_NOTIMPL; }
    virtual HRESULT Slot8() { return E_NOTIMPL; }
    // Called after every write with the section written.
    virtual HRESULT SectionWritten(BSTR section) = 0;  // 9

protected:
    ~HostSettingsStore() = default;
};
constexpr IID IID_HostSettingsStore{0x2FBDDDD2, 0x7511, 0x4CAB,
                                    {0xA7, 0x8F, 0x06, 0xB7, 0x4E, 0xF5, 0xBE, 0xED}};

// The host's probe feedback object, handed over by Connect.
struct HostProbeFeedback : IUnknown {
    virtual HRESULT ConnectionLost() = 0;                         // 3
    virtual HRESULT ProbePosition(double x, double y, double z) = 0;  // 4
    virtual HRESULT Slot5() { return E_NOTIMPL; }
    // The last point recorded, after a delivery of points.
    virtual HRESULT LastPoint(double x, double y, double z) = 0;  // 6
    virtual HRESULT Slot7() { return E_NOTIMPL; }
    virtual HRESULT Slot8() { return E_NOTIMPL; }
    virtual HRESULT Slot9() { return E_NOTIMPL; }
    virtual HRESULT Slot10() { return E_NOTIMPL; }
    virtual HRESULT ProbingEnded() = 0;  // 11

protected:
    ~HostProbeFeedback() = default;
};
constexpr IID IID_HostProbeFeedback{0x1092DAB1, 0x2593, 0x477D,
                                    {0x9C, 0xCD, 0x01, 0x0D, 0x82, 0x64, 0x61, 0x3B}};

// Its second interface, fetched from the same object.
struct HostProbeFeedback2 : IUnknown {
    virtual HRESULT Slot3() { return E_NOTIMPL; }
    virtual HRESULT Slot4() { return E_NOTIMPL; }
    virtual HRESULT Slot5() { return E_NOTIMPL; }
    virtual HRESULT Slot6() { return E_NOTIMPL; }
    virtual HRESULT Slot7() { return E_NOTIMPL; }
    virtual HRESULT Slot8() { return E_NOTIMPL; }
    virtual HRESULT Slot9() { return E_NOTIMPL; }
    virtual HRESULT Slot10() { return E_NOTIMPL; }
    virtual HRESULT Slot11() { return E_NOTIMPL; }
    virtual HRESULT Slot12() { return E_NOTIMPL; }
    virtual HRESULT Slot13() { return E_NOTIMPL; }
    virtual HRESULT Slot14() { return E_NOTIMPL; }
    virtual HRESULT ContinuousMode(VARIANT_BOOL on) = 0;  // 15
    virtual HRESULT Slot16() { return E_NOTIMPL; }
    virtual HRESULT ProbePositionDirection(double x, double y, double z, double dx, double dy,
                                           double dz) = 0;  // 17

protected:
    ~HostProbeFeedback2() = default;
};
constexpr IID IID_HostProbeFeedback2{0x45EE81A1, 0x6D29, 0x448B,
                                     {0xA2, 0xFD, 0xA6, 0xEB, 0x7C, 0xC6, 0xCC, 0xA3}};

// The device's state, fetched from the probe feedback object.
struct HostProbeStatusSink : IUnknown {
    virtual HRESULT Slot3() { return E_NOTIMPL; }
    virtual HRESULT Slot4() { return E_NOTIMPL; }
    // The active tip's diameter in host units.
    virtual HRESULT TipDiameter(double diameter) = 0;  // 5
    virtual HRESULT Slot6() { return E_NOTIMPL; }
    virtual HRESULT Slot7() { return E_NOTIMPL; }
    virtual HRESULT Slot8() { return E_NOTIMPL; }
    virtual HRESULT Slot9() { return E_NOTIMPL; }
    virtual HRESULT Slot10() { return E_NOTIMPL; }
    virtual HRESULT Slot11() { return E_NOTIMPL; }
    virtual HRESULT Slot12() { return E_NOTIMPL; }
    virtual HRESULT Slot13() { return E_NOTIMPL; }
    virtual HRESULT Slot14() { return E_NOTIMPL; }
    virtual HRESULT Slot15() { return E_NOTIMPL; }
    virtual HRESULT Slot16() { return E_NOTIMPL; }
    virtual HRESULT Slot17() { return E_NOTIMPL; }
    virtual HRESULT Slot18() { return E_NOTIMPL; }
    virtual HRESULT Slot19() { return E_NOTIMPL; }
    virtual HRESULT Slot20() { return E_NOTIMPL; }
    virtual HRESULT Slot21() { return E_NOTIMPL; }
    // E_DEVICE_STATUS_READY 0, _NOT_READY 2, _INACCURATE 3.
    virtual HRESULT DeviceStatus(int status) = 0;  // 22

protected:
    ~HostProbeStatusSink() = default;
};
constexpr IID IID_HostProbeStatusSink{0xCAA77FCA, 0x7D35, 0x45ED,
                                      {0xA3, 0x9D, 0x05, 0xBC, 0x60, 0x01, 0xD0, 0x7C}};

// The receiver of a probing's recorded points: two one-dimensional VT_R4
// arrays of 3n values (positions, directions) in recording order.
struct HostPointSink : IUnknown {
    virtual HRESULT ReceivePoints(SAFEARRAY** positions, SAFEARRAY** directions, LONG flags) = 0;  // 3

protected:
    ~HostPointSink() = default;
};
constexpr IID IID_HostPointSink{0x159FAA0C, 0x1461, 0x11D7,
                                {0x93, 0x97, 0x00, 0xB0, 0xD0, 0x22, 0x4D, 0x3A}};

// The host's command interface: a command runs and answers a value, whose
// status slot 5 gives (1: done).
struct HostCommandCenter : IUnknown {
    virtual HRESULT ExecuteCommand(BSTR command, LONG* value) = 0;  // 3
    virtual HRESULT Slot4() { return E_NOTIMPL; }
    virtual HRESULT CommandStatus(LONG value, LONG* status) = 0;  // 5

protected:
    ~HostCommandCenter() = default;
};
constexpr IID IID_HostCommandCenter{0x214C846E, 0xFBFD, 0x11D6,
                                    {0x93, 0x94, 0x00, 0xB0, 0xD0, 0x22, 0x4D, 0x3A}};

namespace tvp {

// An interface fetched from the global interface table by cookie for the
// life of this object (null when the cookie is 0 or the fetch fails).
template <class I>
class GlobalRef {
public:
    GlobalRef(DWORD cookie, REFIID iid)
    {
        if (cookie == 0) return;
        IGlobalInterfaceTable* table = nullptr;
        if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table))))
            return;
        void* p = nullptr;
        if (SUCCEEDED(table->GetInterfaceFromGlobal(cookie, iid, &p))) _p = static_cast<I*>(p);
        table->Release();
    }
    ~GlobalRef()
    {
        if (_p) _p->Release();
    }
    GlobalRef(const GlobalRef&) = delete;
    GlobalRef& operator=(const GlobalRef&) = delete;

    explicit operator bool() const { return _p != nullptr; }
    I* operator->() const { return _p; }
    I* get() const { return _p; }

private:
    I* _p = nullptr;
};

}  // namespace tvp
