#pragma once

#include "platform/cmmdriver/CMMDriverLib_i.h"
#include "platform/win/WinTypes.h"

namespace CMMDriverLib {

// The framework's connector-child link of an object (a protocol, a probe
// database), a member of that object: its QueryInterface, AddRef and
// Release are the owner's (`owner`, any interface of the object, is only
// called once the object is built). It records the thread that made it and
// keeps the parent connector the framework gives it. Called on the owner's
// thread.
class CConnectorChild final : public IConnectorChild {
public:
    explicit CConnectorChild(IUnknown& owner);
    // Releases the parent connector.
    ~CConnectorChild();
    CConnectorChild(const CConnectorChild&) = delete;
    CConnectorChild& operator=(const CConnectorChild&) = delete;

    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        return _owner.QueryInterface(iid, ppv);
    }
    ULONG AddRef() override { return _owner.AddRef(); }
    ULONG Release() override { return _owner.Release(); }

    // The parent connector's controlled object as _IConnectorParent (the
    // failure of either step returned; E_NOINTERFACE when it controls none);
    // none and S_OK without a parent connector.
    HRESULT get_ParentObject(_IConnectorParent** ppParent) override;
    // Keeps `pConnector` (a reference added, the previous one released);
    // null clears it. S_OK.
    HRESULT putref_ParentConnector(IParentConnector* pConnector) override;

    win::DWORD ownerThread() const { return _ownerThread; }
    // The parent connector (no reference added), or null.
    IParentConnector* parentConnector() const { return _parent; }

private:
    IUnknown& _owner;
    win::DWORD _ownerThread;
    IParentConnector* _parent = nullptr;
};

}  // namespace CMMDriverLib
