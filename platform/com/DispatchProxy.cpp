// The proxy of IDispatch, for automation objects called from another
// apartment. Arguments and results pass as they are (interface pointers in
// them are not marshalled).

#include "platform/com/Proxy.h"

namespace com {

namespace {

class DispatchProxy final : public Proxy<IDispatch> {
public:
    DispatchProxy(IUnknown* target, ApartmentRef owner) : Proxy(target, std::move(owner), IID_IDispatch) {}

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        return forward(3, [&] { return target()->GetTypeInfoCount(count); });
    }
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override
    {
        return forward(4, [&] { return target()->GetTypeInfo(index, lcid, info); });
    }
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID lcid, DISPID* ids) override
    {
        return forward(5, [&] { return target()->GetIDsOfNames(riid, names, count, lcid, ids); });
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override
    {
        return forward(6, [&] {
            return target()->Invoke(id, riid, lcid, flags, params, result, excepInfo, argErr);
        });
    }
};

const ProxyRegistration dispatchProxy(IID_IDispatch, &makeProxy<DispatchProxy, IDispatch>);

}  // namespace

}  // namespace com
