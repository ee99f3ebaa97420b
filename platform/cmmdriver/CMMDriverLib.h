#pragma once

#include "platform/cmmdriver/CMMDriverLib_i.h"
#include "platform/com/OAIdl.h"

// The host's CMM-driver framework, our minimal form: its load entry, its
// unload answer, the registration of its type libraries and the type
// information its objects answer with.
namespace CMMDriverLib {

// Once per driver, at load.
void InitCMMDriverLib();
int initCountForTesting();

// S_FALSE while framework objects of a driver live (protocol bases and
// holds), else S_OK.
HRESULT CMMDriverLibCanUnloadNow();

// Holds a framework object for its life (tests).
class FrameworkObjectHold {
public:
    FrameworkObjectHold();
    ~FrameworkObjectHold();
    FrameworkObjectHold(const FrameworkObjectHold&) = delete;
    FrameworkObjectHold& operator=(const FrameworkObjectHold&) = delete;
};

namespace detail {
void frameworkObjectBorn();
void frameworkObjectGone();
}  // namespace detail

// The host package's registration: the framework's library
// {573363B6-ABE2-11D4-97C4-0010B50AA7D5} 1.0 and the geometry library
// {9A53DEFC-E549-11D3-A051-0060B057490A} 1.0 into HKCR, embedded in this
// library's file (resources 1 and 2), then the toolbox's classes
// (RegisterToolboxClasses). The first failure, or S_OK.
HRESULT RegisterHostPackage();
HRESULT UnregisterHostPackage();

// The type information of ICMMProtocol from the registered framework
// library, kept for the life of the process.
com::TypeInfoHolder& protocolTypeInfo();
// Those of ICMMCNCController and ISimpleProbeDatabase.
com::TypeInfoHolder& controllerTypeInfo();
com::TypeInfoHolder& probeDatabaseTypeInfo();

}  // namespace CMMDriverLib
