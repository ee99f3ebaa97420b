// Proxies of the host's interfaces, for the plug-in's threads that call the
// host's objects from their own apartments.

#include "clients/tolvanetrovix/HostInterfaces.h"

#include "platform/com/Proxy.h"

namespace {

class HostSettingsStoreProxy final : public com::Proxy<HostSettingsStore> {
public:
    HostSettingsStoreProxy(IUnknown* target, com::ApartmentRef owner)
        : Proxy(target, std::move(owner), IID_HostSettingsStore)
    {
    }
    HRESULT GetDouble(BSTR section, BSTR key, double* value) override
    {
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

const com::ProxyRegistration settingsStoreProxy(
    IID_HostSettingsStore, &com::makeProxy<HostSettingsStoreProxy, HostSettingsStore>);

}  // namespace
