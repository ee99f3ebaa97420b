#include <gtest/gtest.h>

#include <string>

#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/Toolbox.h"
#include "platform/com/ObjBase.h"
#include "platform/com/OleAuto.h"
#include "testing/RegistryTestSupport.h"
#include "testing/SocketTestSupport.h"

using namespace CMMDriverLib;

namespace {

struct ToolboxMta {
    ToolboxMta() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ToolboxMta() { CoUninitialize(); }
};

std::string latin1Text(BSTR b)
{
    std::string s;
    for (const OLECHAR* p = b; p && *p; ++p) s.push_back(static_cast<char>(*p));
    SysFreeString(b);
    return s;
}

BSTR bytes(const std::u16string& s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

bool sendText(ITCPIPSocket* socket, const std::u16string& s)
{
    BSTR b = bytes(s);
    VARIANT_BOOL sent = VARIANT_TRUE;
    EXPECT_EQ(S_OK, socket->Send(b, &sent));
    SysFreeString(b);
    return sent != VARIANT_FALSE;
}

bool connect(ITCPIPSocket* socket, const char* host, LONG port)
{
    BSTR h = com::toBstr(host);
    VARIANT_BOOL connected = VARIANT_TRUE;
    EXPECT_EQ(S_OK, socket->Connect(h, port, &connected));
    SysFreeString(h);
    return connected != VARIANT_FALSE;
}

std::string receive(ITCPIPSocket* socket, LONG ms)
{
    BSTR got = nullptr;
    EXPECT_EQ(S_OK, socket->Receive(ms, &got));
    return latin1Text(got);
}

}  // namespace

TEST(Toolbox, TheHostPackageRegistersTheClassesInTheProcessWithTheirProgIds)
{
    testsupport::TempRegistryStore store;
    ToolboxMta mta;
    ASSERT_EQ(S_OK, RegisterHostPackage());
    ASSERT_EQ(S_OK, RegisterHostPackage());  // once in the process however often
    for (const char* name : {"PWIToolbox.Timer", "PWIToolbox.StringTools", "PWIToolbox.CommDevice",
                             "PWIToolbox.TCPIPSocket"}) {
        BSTR progId = com::toBstr(name);
        CLSID clsid;
        EXPECT_EQ(S_OK, CLSIDFromProgID(progId, &clsid)) << name;
        IDispatch* object = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch,
                                         reinterpret_cast<void**>(&object)))
            << name;
        UINT infos = 0;
        if (object) {
            object->GetTypeInfoCount(&infos);
            object->Release();
        }
        EXPECT_EQ(1u, infos) << name;
        SysFreeString(progId);
    }
    EXPECT_EQ(S_OK, UnregisterHostPackage());
    CLSID clsid;
    BSTR progId = com::toBstr("PWIToolbox.Timer");
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(progId, &clsid));
    SysFreeString(progId);
    IUnknown* timer = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_Timer, nullptr, CLSCTX_ALL, IID_IUnknown,
                                                    reinterpret_cast<void**>(&timer)));
}

TEST(TCPIPSocket, TalksBytesToALoopbackPeerAndAnswersFalseWhenClosedOrRefused)
{
    ITCPIPSocket* socket = nullptr;
    ASSERT_EQ(S_OK, createTCPIPSocket(nullptr, IID_ITCPIPSocket, reinterpret_cast<void**>(&socket)));
    // Not connected yet.
    EXPECT_FALSE(sendText(socket, u"x"));
    EXPECT_EQ("", receive(socket, 1));
    // Refused, and ports outside the range.
    EXPECT_FALSE(connect(socket, "127.0.0.1", testsupport::RawSocket::unusedPort()));
    EXPECT_FALSE(connect(socket, "127.0.0.1", 0));
    EXPECT_FALSE(connect(socket, "127.0.0.1", 65536));

    testsupport::RawSocket listener = testsupport::RawSocket::listenOn();
    ASSERT_TRUE(connect(socket, "127.0.0.1", listener.port()));
    testsupport::RawSocket peer = listener.accept();
    ASSERT_TRUE(peer.valid());
    // One byte a character, both ways.
    EXPECT_TRUE(sendText(socket, u"<8,OSP,1.1.0>\r\n\u00e9"));
    EXPECT_EQ("<8,OSP,1.1.0>\r\n\xE9", peer.receive(16));
    EXPECT_FALSE(sendText(socket, u"ok\u4e2d")) << "above 255";
    ASSERT_TRUE(peer.sendAll(std::string("<17,true>\r\n\xFF", 12)));
    std::string got;
    while (got.size() < 12) {
        const std::string more = receive(socket, 10000);
        if (more.empty()) break;
        got += more;
    }
    EXPECT_EQ(std::string("<17,true>\r\n\xFF", 12), got);
    EXPECT_EQ("", receive(socket, 1)) << "nothing came";
    // The peer closes: nothing to receive, and the socket is closed.
    peer = testsupport::RawSocket();
    EXPECT_EQ("", receive(socket, 10000));
    EXPECT_FALSE(sendText(socket, u"late"));

    // Connected again by name, then closed by the script.
    ASSERT_TRUE(connect(socket, "localhost", listener.port()));
    testsupport::RawSocket second = listener.accept();
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(S_OK, socket->Close());
    EXPECT_EQ(S_OK, socket->Close());
    EXPECT_TRUE(second.waitClosed());
    EXPECT_FALSE(sendText(socket, u"x"));
    EXPECT_EQ("", receive(socket, 1));
    socket->Release();
}
