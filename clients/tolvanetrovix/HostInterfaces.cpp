// Proxies of the host's interfaces, for the plug-in's threads that call the
// host's objects from their own apartments.

#include "clients/tolvanetrovix/HostInterfaces.h"

#include "platform/com/Proxy.h"

namespace {

// Each override passes forward the method's slot number, as counted in HostInterfaces.h, and a
// lambda making the real call on target(). The number and the lambda must name the same method.
// Slot7 and Slot8 are not overridden, so they answer E_NOTIMPL here without reaching the host.
class HostSettingsStoreProxy final : public com::Proxy<HostSettingsStore> {
public:
    HostSettingsStoreProxy(IUnknown* target, com::ApartmentRef owner)
        : Proxy(target, std::move(owner), IID_HostSettingsStore)
    {
    }
    HRESULT GetDouble(BSTR section, BSTR key, double* value) override
    {
        // The lambda captures by reference, so it uses the caller's arguments and out pointer
        // directly and must not run after this method has returned. The same holds for the other
        // proxies below.
        return forward(3, [&] { return target()->GetDouble(section, key, value); });
    }
    HRESULT SetDouble(BSTR section, BSTR key, double value) override
    {
        return forward(4, [&] { return target()->SetDouble(section, key, value); });
    }
    HRESULT GetInt(BSTR section, BSTR key, LONG* value) override
    {
        return forward(5, [&] { return target()->GetInt(section, key, value); });
    }
    HRESULT SetInt(BSTR section, BSTR key, LONG value) override
    {
        return forward(6, [&] { return target()->SetInt(section, key, value); });
    }
    HRESULT SectionWritten(BSTR section) override
    {
        return forward(9, [&] { return target()->SectionWritten(section); });
    }
};

// Built during static initialisation, this ties the interface id to the function that makes its
// proxy. The id is constexpr, so its value does not depend on the order in which units are
// initialised.
const com::ProxyRegistration settingsStoreProxy(
    IID_HostSettingsStore, &com::makeProxy<HostSettingsStoreProxy, HostSettingsStore>);

// The slot numbers have gaps: 5 and 7 to 10 are placeholders in the interface and are not
// forwarded.
class HostProbeFeedbackProxy final : public com::Proxy<HostProbeFeedback> {
public:
    HostProbeFeedbackProxy(IUnknown* target, com::ApartmentRef owner)
        : Proxy(target, std::move(owner), IID_HostProbeFeedback)
    {
    }
    HRESULT ConnectionLost() override
    {
        return forward(3, [&] { return target()->ConnectionLost(); });
    }
    HRESULT ProbePosition(double x, double y, double z) override
    {
        return forward(4, [&] { return target()->ProbePosition(x, y, z); });
    }
    HRESULT LastPoint(double x, double y, double z) override
    {
        return forward(6, [&] { return target()->LastPoint(x, y, z); });
    }
    HRESULT ProbingEnded() override
    {
        return forward(11, [&] { return target()->ProbingEnded(); });
    }
};

// A separate proxy with its own id, although the host serves both feedback interfaces from one
// object. Its slots are counted from its own IUnknown, so 15 and 17 do not continue the numbering
// of HostProbeFeedback.
class HostProbeFeedback2Proxy final : public com::Proxy<HostProbeFeedback2> {
public:
    HostProbeFeedback2Proxy(IUnknown* target, com::ApartmentRef owner)
        : Proxy(target, std::move(owner), IID_HostProbeFeedback2)
    {
    }
    HRESULT ContinuousMode(VARIANT_BOOL on) override
    {
        return forward(15, [&] { return target()->ContinuousMode(on); });
    }
    HRESULT ProbePositionDirection(double x, double y, double z, double dx, double dy,
                                   double dz) override
    {
        return forward(17, [&] { return target()->ProbePositionDirection(x, y, z, dx, dy, dz); });
    }
};

// Only slots 5 and 22 are forwarded; the placeholders between them exist in the interface to keep
// DeviceStatus at 22.
class HostProbeStatusSinkProxy final : public com::Proxy<HostProbeStatusSink> {
public:
    HostProbeStatusSinkProxy(IUnknown* target, com::ApartmentRef owner)
        : Proxy(target, std::move(owner), IID_HostProbeStatusSink)
    {
    }
    HRESULT TipDiameter(double diameter) override
    {
        return forward(5, [&] { return target()->TipDiameter(diameter); });
    }
    HRESULT DeviceStatus(int status) override
    {
        return forward(22, [&] { return target()->DeviceStatus(status); });
    }
};

class HostPointSinkProxy final : public com::Proxy<HostPointSink> {
public:
    HostPointSinkProxy(IUnknown* target, com::ApartmentRef owner)
        : Proxy(target, std::move(owner), IID_HostPointSink)
    {
    }
    HRESULT ReceivePoints(SAFEARRAY** positions, SAFEARRAY** directions, LONG flags) override
    {
        // The SAFEARRAY pointers are passed on as they came; this class neither copies nor frees
        // the arrays.
        return forward(3, [&] { return target()->ReceivePoints(positions, directions, flags); });
    }
};

// The two calls belong together: the value that ExecuteCommand writes is what CommandStatus takes
// to report on that command.
class HostCommandCenterProxy final : public com::Proxy<HostCommandCenter> {
public:
    HostCommandCenterProxy(IUnknown* target, com::ApartmentRef owner)
        : Proxy(target, std::move(owner), IID_HostCommandCenter)
    {
    }
    HRESULT ExecuteCommand(BSTR command, LONG* value) override
    {
        return forward(3, [&] { return target()->ExecuteCommand(command, value); });
    }
    HRESULT CommandStatus(LONG value, LONG* status) override
    {
        return forward(5, [&] { return target()->CommandStatus(value, status); });
    }
};

// A proxy class has no effect until it is registered. A new interface needs both its class and an
// entry here, with the id, the proxy and the interface type all matching.
const com::ProxyRegistration probeFeedbackProxy(
    IID_HostProbeFeedback, &com::makeProxy<HostProbeFeedbackProxy, HostProbeFeedback>);
const com::ProxyRegistration probeFeedback2Proxy(
    IID_HostProbeFeedback2, &com::makeProxy<HostProbeFeedback2Proxy, HostProbeFeedback2>);
const com::ProxyRegistration probeStatusSinkProxy(
    IID_HostProbeStatusSink, &com::makeProxy<HostProbeStatusSinkProxy, HostProbeStatusSink>);
const com::ProxyRegistration pointSinkProxy(
    IID_HostPointSink, &com::makeProxy<HostPointSinkProxy, HostPointSink>);
const com::ProxyRegistration commandCenterProxy(
    IID_HostCommandCenter, &com::makeProxy<HostCommandCenterProxy, HostCommandCenter>);

}  // namespace
