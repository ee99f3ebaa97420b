// The probe-head object's angles as the script reports them, and the event
// that tells its sinks.

#include <gtest/gtest.h>

#include "clients/scriptbridge/ProbeHeadForScript.h"
#include "clients/scriptbridge/tests/RecordingSink.h"
#include "testing/ComTestSupport.h"

namespace {

// The engine that holds a probe-head object, counting its references.
class HeadOwner final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

IConnectionPoint* anglesPoint(IConnectionPointContainer* head)
{
    IConnectionPoint* point = nullptr;
    EXPECT_EQ(S_OK, head->FindConnectionPoint(DIID__IIndexableProbeHeadProtocolEvents, &point));
    return point;
}

const std::string kAnglesEvent = "id 1 lcid 1024 flags 1 result no ";

}  // namespace

TEST(ProbeHeadAngles, AReportStoresTheAnglesAndTellsEverySinkInTurn)
{
    testsupport::StaThread thread;
    thread.run([] {
        HeadOwner owner;
        scriptbridge::ProbeHeadForScript head(owner);
        EXPECT_EQ(S_OK, head.reportAngles(-1, 2)) << "no sink: stored all the same";
        EXPECT_EQ(-1, head.angleA());
        EXPECT_EQ(2, head.angleB());
        EXPECT_TRUE(head.anglesChanged());
        head.resetAnglesChanged();

        // The first sink fails and unadvises the third during its call: the
        // second is told all the same, the third (held for the round) too.
        sinktest::RecordingSink failing(DIID__IIndexableProbeHeadProtocolEvents, E_FAIL);
        sinktest::RecordingSink second(DIID__IIndexableProbeHeadProtocolEvents);
        sinktest::RecordingSink third(DIID__IIndexableProbeHeadProtocolEvents);
        IConnectionPoint* point = anglesPoint(&head);
        DWORD cookies[3] = {};
        ASSERT_EQ(S_OK, point->Advise(&failing, &cookies[0]));
        ASSERT_EQ(S_OK, point->Advise(&second, &cookies[1]));
        ASSERT_EQ(S_OK, point->Advise(&third, &cookies[2]));
        std::vector<std::string> order;
        failing.onCall = [&] {
            order.push_back("failing");
            if (cookies[2]) {
                EXPECT_EQ(S_OK, point->Unadvise(cookies[2]));
                cookies[2] = 0;
            }
        };
        second.onCall = [&] { order.push_back("second"); };
        third.onCall = [&] { order.push_back("third"); };

        EXPECT_EQ(S_OK, head.reportAngles(10.5, -20.25));
        EXPECT_EQ((std::vector<std::string>{"failing", "second", "third"}), order);
        EXPECT_EQ(10.5, head.angleA());
        EXPECT_EQ(-20.25, head.angleB());
        EXPECT_TRUE(head.anglesChanged());
        EXPECT_EQ(1u, third.refs.load()) << "released after the round";

        // The same angles again: stored and told again.
        head.resetAnglesChanged();
        EXPECT_EQ(S_OK, head.reportAngles(10.5, -20.25));
        EXPECT_TRUE(head.anglesChanged());
        const std::vector<std::string> twice(2, kAnglesEvent + "(r8 10.5, r8 -20.25)");
        EXPECT_EQ(twice, failing.calls());
        EXPECT_EQ(twice, second.calls());
        EXPECT_EQ(1u, third.calls().size());

        // A reset clears the flag only.
        head.resetAnglesChanged();
        EXPECT_FALSE(head.anglesChanged());
        EXPECT_EQ(10.5, head.angleA());
        EXPECT_EQ(-20.25, head.angleB());

        // Firing alone leaves the stored angles as they are.
        head.fireAnglesChanged(1, 2);
        EXPECT_EQ(kAnglesEvent + "(r8 1, r8 2)", second.calls().back());
        EXPECT_EQ(10.5, head.angleA());
        EXPECT_FALSE(head.anglesChanged());

        EXPECT_EQ(S_OK, point->Unadvise(cookies[0]));
        EXPECT_EQ(S_OK, point->Unadvise(cookies[1]));
        point->Release();
        EXPECT_EQ(1u, owner.refs);
        EXPECT_EQ(1u, failing.refs.load());
        EXPECT_EQ(1u, second.refs.load());
    });
}
