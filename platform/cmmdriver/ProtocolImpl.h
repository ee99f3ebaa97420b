#pragma once

#include <vector>

#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/ProtocolStatus.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"

namespace CMMDriverLib {

// The framework's protocol base. Its interface table: ICMMProtocol (with
// IDispatch through the framework's registered library),
// IConnectionPointContainer and _IConnectorParent; its connection-point map
// holds the _ICMMProtocolEvents point. A driver's protocol class derives
// from it (through CCNCProtocolImpl), puts its own interfaces first in its
// table and answers the base's request for the controlling unknown.
// Members of ICMMProtocol the framework does not implement answer
// E_NOTIMPL. Apartment model: called on the thread that made it.
class CProtocolImpl : public com::ObjectRoot,
                      public com::DispatchImpl<ICMMProtocol, &protocolTypeInfo>,
                      public IConnectionPointContainer,
                      public _IConnectorParent {
public:
    CProtocolImpl();
    ~CProtocolImpl() override;

    // S_OK, or what a test asked for.
    HRESULT FinalConstruct();
    void FinalRelease();

    // ICMMProtocol
    HRESULT get_Configurator(ICMMProtocolConfigurator** pVal) override;
    HRESULT StartTransaction() override;
    HRESULT StopTransaction() override;
    HRESULT ForceCurrentPositionUpdate() override;
    HRESULT get_UIExtensionCommands(ICMMUIExtensionCommands** pVal) override;

    // IConnectionPointContainer: the points of GetConnMap.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // _IConnectorParent: setting keeps what the connector's GetConnector
    // answers (the old reference released first), none clears it; reading
    // answers that reference's GetConnector as _IConnectorParent, or none.
    HRESULT putref_ParentConnector(IParentConnector* pConnector) override;
    HRESULT get_ParentConnector(_IConnectorParent** ppParent) override;

    // The base's interface table (IUnknown: ICMMProtocol).
    HRESULT internalQueryInterface(REFIID iid, void** ppv);
    std::vector<com::ConnectionPoint*> GetConnMap();
    // The object's identity, from the derived class.
    IUnknown* GetControllingUnknown() { return controllingUnknown(); }

    CThreadSafeCMMProtocolStatus& ProtocolStatus() { return _status; }
    bool InTransaction() const { return _inTransaction; }
    com::ConnectionPoint& ProtocolEvents() { return _events; }

    // The next FinalConstruct answers `result` (once).
    static void failNextFinalConstructForTesting(HRESULT result);

private:
    com::ConnectionPoint _events;
    IParentConnector* _connector = nullptr;
    CThreadSafeCMMProtocolStatus _status;
    bool _inTransaction = false;
};

// The base of CNC protocols.
class CCNCProtocolImpl : public CProtocolImpl {
};

}  // namespace CMMDriverLib
