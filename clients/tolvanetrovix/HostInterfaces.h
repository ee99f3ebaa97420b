/*
 * Fixes the binary contract between the plug-in and its host: the order of the virtual methods is
 * the vtable layout, so none may be moved, added in the middle or removed. Calls go both ways. The
 * host drives the plug-in through the IIM interfaces, and the plug-in answers through the Host
 * ones, which it reaches from the objects given to Load and Connect. GlobalRef, at the end, lets a
 * thread fetch such an object from the global interface table by cookie.
 */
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
    // The two placeholders hold the vtable in place: IUnknown's three, the four typed accessors
    // and these two put SectionWritten at 9. Without one of them a call to SectionWritten would
    // land in the wrong host method.
    virtual HRESULT Slot7() { return E_NOTIMPL; }
    virtual HRESULT Slot8() { return E_NOTIMPL; }
    // Called after every write with the section written.
    virtual HRESULT SectionWritten(BSTR section) = 0;  // 9

protected:
    // Protected, so nobody can delete through an interface pointer; lifetime goes through Release.
    // It is not virtual because a virtual destructor would take up vtable entries and shift the
    // layout. The other interfaces follow the same pattern.
    ~HostSettingsStore() = default;
};
// A namespace-scope constexpr has internal linkage, so each unit that includes this header gets
// its own copy. That is harmless, as ids are compared by value.
constexpr IID IID_HostSettingsStore{0x2FBDDDD2, 0x7511, 0x4CAB,
                                    {0xA7, 0x8F, 0x06, 0xB7, 0x4E, 0xF5, 0xBE, 0xED}};

// The host's probe feedback object, handed over by Connect.
struct HostProbeFeedback : IUnknown {
    virtual HRESULT ConnectionLost() = 0;                         // 3
    virtual HRESULT ProbePosition(double x, double y, double z) = 0;  // 4
    // Keeps LastPoint at slot 6.
    virtual HRESULT Slot5() { return E_NOTIMPL; }
    // The last point recorded, after a delivery of points.
    virtual HRESULT LastPoint(double x, double y, double z) = 0;  // 6
    // Four placeholders, 7 to 10, put ProbingEnded at 11.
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
    // Twelve placeholders, 3 to 14, bring ContinuousMode to 15. This interface derives from
    // IUnknown and not from HostProbeFeedback, so a pointer to one cannot be cast to the other; it
    // has to be obtained with QueryInterface.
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
    // VARIANT_BOOL uses -1 for true and 0 for false, so a C++ bool should be turned into
    // VARIANT_TRUE or VARIANT_FALSE explicitly.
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
    // Sixteen placeholders, 6 to 21, bring DeviceStatus to 22.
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
    // Point i takes elements 3i to 3i+2 in both arrays, so two points make six values in each, the
    // second at offsets 3 to 5. The arrays must have equal lengths for positions and directions to
    // pair up.
    virtual HRESULT ReceivePoints(SAFEARRAY** positions, SAFEARRAY** directions, LONG flags) = 0;  // 3

protected:
    ~HostPointSink() = default;
};
constexpr IID IID_HostPointSink{0x159FAA0C, 0x1461, 0x11D7,
                                {0x93, 0x97, 0x00, 0xB0, 0xD0, 0x22, 0x4D, 0x3A}};

// The host's command interface: a command runs and answers a value, whose
// status slot 5 gives (1: done).
struct HostCommandCenter : IUnknown {
    // The value is a handle for the follow-up: pass it to CommandStatus to learn whether the
    // command is done. A successful HRESULT from this call alone does not say so.
    virtual HRESULT ExecuteCommand(BSTR command, LONG* value) = 0;  // 3
    virtual HRESULT Slot4() { return E_NOTIMPL; }
    virtual HRESULT CommandStatus(LONG value, LONG* status) = 0;  // 5

protected:
    ~HostCommandCenter() = default;
};
constexpr IID IID_HostCommandCenter{0x214C846E, 0xFBFD, 0x11D6,
                                    {0x93, 0x94, 0x00, 0xB0, 0xD0, 0x22, 0x4D, 0x3A}};

// The host's interfaces that the plug-in implements (its type library
// "IIMPlugin.tlb", id {F0CFAFA1-0FAD-11D8-93DA-00B0D0224D3A}, version 1.0).
constexpr GUID LIBID_IIMPlugin{0xF0CFAFA1, 0x0FAD, 0x11D8,
                               {0x93, 0xDA, 0x00, 0xB0, 0xD0, 0x22, 0x4D, 0x3A}};

// The methods are pure virtual, unlike the host-side placeholders, so a class that leaves one out
// cannot be instantiated.
struct IIMPlugin : IUnknown {
    // By COM's rules for out parameters the plug-in allocates the string and the caller frees it
    // with SysFreeString.
    virtual HRESULT GetName(BSTR* name) = 0;                                // 3
    virtual HRESULT GetVersion(ULONG* major, ULONG* minor, ULONG* build) = 0;  // 4
    // The host object arrives as a bare IUnknown, so the interfaces wanted from it have to be
    // queried for. The outcome is also reported through loaded, apart from the HRESULT.
    virtual HRESULT Load(IUnknown* host, LONG* loaded) = 0;                 // 5
    virtual HRESULT Unload() = 0;                                           // 6

protected:
    ~IIMPlugin() = default;
};
constexpr IID IID_IIMPlugin{0xF0CFAFB2, 0x0FAD, 0x11D8,
                            {0x93, 0xDA, 0x00, 0xB0, 0xD0, 0x22, 0x4D, 0x3A}};

// The probe interfaces, one chain: slots 3 to 78 over the five. Slots
// without a behaviour of their own have neutral names.
struct IIMProbe : IUnknown {
    // A neutral name does not make a slot free to change: its position and its parameter list are
    // both part of what the host calls.
    virtual HRESULT Slot3(WORD* value) = 0;
    virtual HRESULT Slot4(WORD* value) = 0;
    // The matching setter is not in this interface: SetCompensationMethod came with IIMProbe4, at
    // slot 65, and takes a LONG where this gives a ULONG.
    virtual HRESULT GetCompensationMethod(ULONG* method) = 0;          // 5
    virtual HRESULT Disconnect(ULONG* done) = 0;                       // 6
    // The feedback object comes as IUnknown; HostProbeFeedback, HostProbeFeedback2 and
    // HostProbeStatusSink are each obtained from it by QueryInterface.
    virtual HRESULT Connect(IUnknown* feedback, ULONG* done) = 0;      // 7
    virtual HRESULT GetDeviceName(BSTR* name) = 0;                     // 8
    virtual HRESULT GetProbeDiameter(double* diameter) = 0;            // 9
    virtual HRESULT Slot10(WORD* value) = 0;
    virtual HRESULT Slot11(ULONG* value) = 0;
    virtual HRESULT Slot12(ULONG* value) = 0;
    // The getter gives a WORD while the setter and GetProbingModeName take a short, so a mode
    // above 32767 would not survive the round trip.
    virtual HRESULT GetProbingMode(WORD* mode) = 0;                    // 13
    virtual HRESULT SetProbingMode(short mode) = 0;                    // 14
    virtual HRESULT GetProbingModeCount(WORD* count) = 0;              // 15
    virtual HRESULT GetProbingModeName(short index, BSTR* name) = 0;   // 16
    virtual HRESULT Slot17(WORD* value) = 0;
    // Takes no argument; EndProbing, at slot 50 in IIMProbe2, leaves the choice of taking a point
    // to the caller.
    virtual HRESULT EndProbingTakingPoint() = 0;                       // 18
    virtual HRESULT StartProbing(IUnknown* receiver, VARIANT_BOOL flag) = 0;  // 19
    virtual HRESULT Slot20() = 0;
    virtual HRESULT Slot21() = 0;
    virtual HRESULT Slot22() = 0;
    virtual HRESULT Slot23() = 0;
    virtual HRESULT Slot24() = 0;
    virtual HRESULT Slot25() = 0;
    virtual HRESULT Slot26() = 0;
    virtual HRESULT Slot27() = 0;
    virtual HRESULT Slot28() = 0;
    virtual HRESULT GetUseProbeAsMouse(VARIANT_BOOL* on) = 0;          // 29
    virtual HRESULT SetUseProbeAsMouse(VARIANT_BOOL on) = 0;           // 30
    virtual HRESULT Slot31() = 0;
    virtual HRESULT Slot32() = 0;
    virtual HRESULT Slot33(WORD* value) = 0;
    virtual HRESULT Slot34(WORD* value) = 0;
    virtual HRESULT Slot35(WORD* value) = 0;
    virtual HRESULT Slot36(WORD* value) = 0;
    virtual HRESULT Slot37(WORD* value) = 0;
    virtual HRESULT GetContinuousDistance(double* distance) = 0;       // 38
    virtual HRESULT SetContinuousDistance(double distance) = 0;        // 39
    virtual HRESULT GetContinuousTimeDelay(ULONG* ms) = 0;             // 40
    virtual HRESULT SetContinuousTimeDelay(ULONG ms) = 0;              // 41
    // Slots 42 to 49 close the first interface. With IUnknown's three and the 47 methods from 3 to
    // 49, the next one starts at 50.
    virtual HRESULT Slot42() = 0;
    virtual HRESULT Slot43() = 0;
    virtual HRESULT Slot44() = 0;
    virtual HRESULT Slot45() = 0;
    virtual HRESULT Slot46() = 0;
    virtual HRESULT Slot47() = 0;
    virtual HRESULT Slot48() = 0;
    virtual HRESULT Slot49() = 0;

protected:
    ~IIMProbe() = default;
};

// Single inheritance appends to the base's vtable, so a pointer to a later probe interface also
// serves as any earlier one. A method added to a base would shift every slot of the interfaces
// derived from it.
struct IIMProbe2 : IIMProbe {
    virtual HRESULT EndProbing(VARIANT_BOOL takePoint) = 0;            // 50
    virtual HRESULT Slot51(WORD* value) = 0;
    virtual HRESULT Slot52(WORD* value) = 0;
    virtual HRESULT Slot53(WORD* value) = 0;
    virtual HRESULT Slot54(WORD* value) = 0;
    virtual HRESULT Slot55() = 0;
    virtual HRESULT Slot56() = 0;
    virtual HRESULT Slot57() = 0;

protected:
    ~IIMProbe2() = default;
};

// IIMProbe2 adds eight methods, 50 to 57, so this one starts at 58.
struct IIMProbe3 : IIMProbe2 {
    virtual HRESULT GetDeviceStatus(ULONG* status) = 0;                // 58
    virtual HRESULT Slot59(ULONG* value) = 0;
    virtual HRESULT Slot60() = 0;
    virtual HRESULT Slot61() = 0;
    virtual HRESULT Slot62(WORD* value) = 0;
    virtual HRESULT Slot63() = 0;
    virtual HRESULT Slot64(WORD* value) = 0;

protected:
    ~IIMProbe3() = default;
};

// Starts at 65, after the seven methods 58 to 64.
struct IIMProbe4 : IIMProbe3 {
    virtual HRESULT SetCompensationMethod(LONG method) = 0;            // 65
    // The trigger distance and the switch that turns the trigger on are separate properties, so
    // either can be set without the other.
    virtual HRESULT GetAutomaticTriggerDistance(double* distance) = 0;  // 66
    virtual HRESULT SetAutomaticTriggerDistance(double distance) = 0;  // 67
    virtual HRESULT GetUseAutomaticTrigger(VARIANT_BOOL* on) = 0;      // 68
    virtual HRESULT SetUseAutomaticTrigger(VARIANT_BOOL on) = 0;       // 69
    virtual HRESULT Slot70() = 0;

protected:
    ~IIMProbe4() = default;
};

// Starts at 71, after the six methods 65 to 70, and ends the chain at 78.
struct IIMProbe5 : IIMProbe4 {
    virtual HRESULT GetMeasAutoTriggerDelay(ULONG* ms) = 0;            // 71
    virtual HRESULT SetMeasAutoTriggerDelay(ULONG ms) = 0;             // 72
    virtual HRESULT GetMeasAutoTriggerTolerance(double* tolerance) = 0;  // 73
    virtual HRESULT SetMeasAutoTriggerTolerance(double tolerance) = 0;   // 74
    virtual HRESULT Slot75(WORD index, ULONG* value) = 0;
    virtual HRESULT Slot76() = 0;
    virtual HRESULT GetUseMeasAutoTrigger(VARIANT_BOOL* on) = 0;       // 77
    virtual HRESULT SetUseMeasAutoTrigger(VARIANT_BOOL on) = 0;        // 78

protected:
    ~IIMProbe5() = default;
};

// Each link of the chain has its own id, so QueryInterface of an object that implements IIMProbe5
// has to answer the four earlier ids as well. One pointer can serve all five, since the later
// vtables extend the earlier ones.
constexpr IID IID_IIMProbe{0xD31AADE0, 0x0A1D, 0x11D8,
                           {0x93, 0xDA, 0x00, 0xB0, 0xD0, 0x22, 0x4D, 0x3A}};
constexpr IID IID_IIMProbe2{0x4DA18293, 0xF6F4, 0x42C4,
                            {0x8B, 0x32, 0x07, 0xC5, 0xB9, 0x40, 0xB8, 0x75}};
constexpr IID IID_IIMProbe3{0x661CC020, 0xC3FD, 0x42F8,
                            {0xA0, 0x15, 0xE4, 0xC3, 0xE8, 0x40, 0x98, 0x59}};
constexpr IID IID_IIMProbe4{0x9A9CF135, 0xF297, 0x4590,
                            {0x9D, 0x5C, 0x77, 0x87, 0x93, 0x8A, 0xE4, 0x9E}};
constexpr IID IID_IIMProbe5{0xE9E97AEC, 0x1F8A, 0x4F4E,
                            {0xB8, 0x5B, 0x82, 0x83, 0x15, 0xF6, 0xC3, 0x74}};

// The plug-in's settings as the host enumerates them (slots 3 to 8).
struct IIMSettings : IUnknown {
    // The settings come in three groups, double, int and string, each with a count followed by a
    // getter by index. Both methods of a group must agree on the number of entries.
    virtual HRESULT GetDoubleSettingCount(ULONG* count) = 0;
    virtual HRESULT GetDoubleSetting(LONG index, BSTR* key, double* defaultValue,
                                     VARIANT_BOOL* flag1, VARIANT_BOOL* flag2,
                                     VARIANT_BOOL* flag3) = 0;
    virtual HRESULT GetIntSettingCount(ULONG* count) = 0;
    // The default is a ULONG, whereas the settings store reads and writes LONG: a default of -1
    // travels as 0xFFFFFFFF and has to be converted back.
    virtual HRESULT GetIntSetting(LONG index, BSTR* key, ULONG* defaultValue, VARIANT_BOOL* flag1,
                                  VARIANT_BOOL* flag2, VARIANT_BOOL* flag3) = 0;
    virtual HRESULT GetStringSettingCount(ULONG* count) = 0;
    // Both the key and the default are strings here, so by COM's rules the caller gets two BSTRs
    // to free.
    virtual HRESULT GetStringSetting(LONG index, BSTR* key, BSTR* defaultValue,
                                     VARIANT_BOOL* flag1, VARIANT_BOOL* flag2,
                                     VARIANT_BOOL* flag3) = 0;

protected:
    ~IIMSettings() = default;
};
constexpr IID IID_IIMSettings{0x81F17600, 0xDA06, 0x492A,
                              {0xB9, 0xA4, 0x58, 0x83, 0x07, 0x38, 0x74, 0x24}};

// The host's length unit: host units per mm.
struct IIMUnitsUser : IUnknown {
    // Multiply mm by the factor to get host units, and divide to come back: with a host in
    // centimetres the factor is 0.1, and 25 mm becomes 2.5.
    virtual HRESULT SetUnitsScalingFactor(double factor) = 0;  // 3

protected:
    ~IIMUnitsUser() = default;
};
constexpr IID IID_IIMUnitsUser{0x2E4984B7, 0x2359, 0x4458,
                               {0xBB, 0x97, 0xF7, 0xE2, 0x0C, 0xCE, 0x2C, 0x3F}};

// The objects the host hands over at the load. The object passed to the
// load is the plug-in site; it answers HostApplication, whose slot 4 gives
// an object whose slot 3 gives the command centre, and the settings store.
struct HostApplicationServices : IUnknown {
    // The interface has no id in this header because it is reached through the typed out parameter
    // of GetServices and not by QueryInterface. The command centre comes back the same way, with a
    // reference that the caller releases under COM's rules.
    virtual HRESULT GetCommandCenter(HostCommandCenter** centre) = 0;  // 3

protected:
    ~HostApplicationServices() = default;
};

struct HostApplication : IUnknown {
    // Holds slot 3 so that GetServices stays at 4.
    virtual HRESULT Slot3() { return E_NOTIMPL; }
    virtual HRESULT GetServices(HostApplicationServices** services) = 0;  // 4

protected:
    ~HostApplication() = default;
};
constexpr IID IID_HostApplication{0x10976620, 0xFC02, 0x11D6,
                                  {0x93, 0x94, 0x00, 0xB0, 0xD0, 0x22, 0x4D, 0x3A}};

// Declares no methods beyond IUnknown's, so all it offers through this type is QueryInterface and
// the reference count.
struct HostPluginSite : IUnknown {
protected:
    ~HostPluginSite() = default;
};
constexpr IID IID_HostPluginSite{0xF0CFAFB3, 0x0FAD, 0x11D8,
                                 {0x93, 0xDA, 0x00, 0xB0, 0xD0, 0x22, 0x4D, 0x3A}};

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
        // The table hands out a pointer meant for the calling thread's apartment, so a GlobalRef
        // should be created, used and destroyed on one thread and not passed to another.
        if (SUCCEEDED(table->GetInterfaceFromGlobal(cookie, iid, &p))) _p = static_cast<I*>(p);
        // Only the table is let go here; the fetched interface carries its own reference, which
        // the destructor releases.
        table->Release();
    }
    // Has to run while COM is still initialised on the thread, so a GlobalRef must not outlive the
    // matching CoUninitialize.
    ~GlobalRef()
    {
        if (_p) _p->Release();
    }
    // A copy would hold the same pointer without a reference of its own, and the two destructors
    // would release it twice.
    GlobalRef(const GlobalRef&) = delete;
    GlobalRef& operator=(const GlobalRef&) = delete;

    explicit operator bool() const { return _p != nullptr; }
    // There is no null check, so a call through an empty GlobalRef dereferences null.
    I* operator->() const { return _p; }
    // Lends the pointer without AddRef; a caller that keeps it beyond this object's life must take
    // its own reference.
    I* get() const { return _p; }

private:
    I* _p = nullptr;
};

}  // namespace tvp
