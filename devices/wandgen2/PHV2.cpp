#include "devices/wandgen2/PHV2.h"

#include <log4cplus/loggingmacros.h>

#include <array>
#include <string>

#include "devices/dudovoz/dudovoz.h"
#include "devices/wandgen2/WandGen2Logger.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"

namespace {

// The sequences of every PHV2, by kind; read and written on the main thread
// only (a buzz thread plays its own copy).
std::array<std::vector<BuzzPrms>, 4>& buzzSequences()
{
    static std::array<std::vector<BuzzPrms>, 4> sequences;
    return sequences;
}

void resetBuzzSequences()
{
    auto& s = buzzSequences();
    s[BuzzSuccess] = {{3500, 1, 50}};
    s[BuzzFailed] = {{2000, 1, 80}};
    s[BuzzVisible] = {{1800, 1, 60}, {3800, 1, 80}};
    s[BuzzNotVisible] = {{4000, 1, 120}, {400, 1, 80}};
}

void playBuzz(std::uint32_t probeId, std::vector<BuzzPrms> sequence)
{
    if (sequence.size() == 1) {
        const ErrorCode rc = buzz(probeId, sequence[0]);
        if (rc != DE_Success)
            LOG4CPLUS_ERROR(g_wandGen2Logger,
                            "PHV2::ProbeBuzzThreadFunc() buzz failed with code " << rc);
        return;
    }
    BuzzSequence seq;
    seq.buzzes = sequence.empty() ? nullptr : sequence.data();
    seq.count = static_cast<uint32_t>(sequence.size());
    BuzzPrms none{0, 0, 0};
    if (!seq.buzzes) seq.buzzes = &none;  // a count of 0 still reaches the probe
    const ErrorCode rc = buzz_(probeId, &seq);
    if (rc != DE_Success)
        LOG4CPLUS_ERROR(g_wandGen2Logger,
                        "PHV2::ProbeBuzzThreadFunc() buzz_ failed with code " << rc);
}

}  // namespace

PHV2::PHV2()
{
    ProbeHandler::setCurrentProbe(kNoProbe);
    resetBuzzSequences();
}

PHV2::PHV2(const PHV2& other) = default;
PHV2& PHV2::operator=(const PHV2& other) = default;

PHV2::~PHV2()
{
    for (auto& s : buzzSequences()) s.clear();
}

void PHV2::setCurrentProbe(unsigned long id)
{
    ProbeHandler::setCurrentProbe(id);
}

bool PHV2::isProbeDefined() const
{
    return getCurrentProbe() != kNoProbe;
}

void PHV2::attachProbeToDongle() const
{
    if (!getCB()) WANDGEN2_THROW("PHV2::attachProbeToDongle CB function to be defined first");
    const ErrorCode rc = startRequestProbeConnection(nullptr);
    if (rc == DE_Success || rc == DE_RequestRunning) return;
    LOG4CPLUS_ERROR(g_wandGen2Logger, "PHV2::attachProbeToDongle() failed with code " << rc);
    getCB()->onAttachementFailed();
}

void PHV2::listenExcl(unsigned long id)
{
    if (!isListeningAllItems())
        WANDGEN2_THROW("PHV2::listenExcl() already exclusive for " +
                       std::to_string(getCurrentProbe()));
    const ErrorCode rc = listenOnly(static_cast<uint32_t>(id));
    if (rc != DE_Success) {
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PHV2::listenExcl() failed with code " << rc);
        return;
    }
    ProbeHandler::listenExcl(id);
}

void PHV2::listenAllItems()
{
    const ErrorCode rc = listenAll();
    if (rc != DE_Success) {
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PHV2::listenAllItems() failed with code " << rc);
        return;
    }
    ProbeHandler::listenAllItems();
}

bool PHV2::launchBuzz(BuzzParamTypes kind)
{
    const auto probeId = static_cast<std::uint32_t>(getCurrentProbe());
    std::vector<BuzzPrms> sequence = buzzSequences()[kind];
    win::HANDLE thread = win::CreateThread([probeId, sequence]() -> win::DWORD {
        playBuzz(probeId, sequence);
        return 0;
    });
    if (!thread) return false;
    win::CloseHandle(thread);
    return true;
}

void PHV2::notifyMeasured(bool ok)
{
    if (!isProbeDefined()) WANDGEN2_THROW("PHV2::notifyMeasured() Probe not defined ");
    if (!launchBuzz(ok ? BuzzSuccess : BuzzFailed))
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PHV2::notifyMeasured could not launch buzz thread ");
}

void PHV2::notifyVisibleState(bool visible)
{
    if (!isProbeDefined()) WANDGEN2_THROW("PHV2::notifyVisibleState() Probe not defined ");
    if (!launchBuzz(visible ? BuzzVisible : BuzzNotVisible))
        LOG4CPLUS_ERROR(g_wandGen2Logger,
                        "PHV2::notifyVisibleState could not launch buzz thread ");
}

void PHV2::setBuzz(BuzzParamTypes kind, std::vector<BuzzPrms> buzzes)
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k > 3) WANDGEN2_THROW("invalid BuzzParamType " + std::to_string(k));
    buzzSequences()[k] = std::move(buzzes);
}

std::vector<BuzzPrms> PHV2::getBuzz(BuzzParamTypes kind)
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k > 3) return {};
    return buzzSequences()[k];
}

void PHV2::doBuzz()
{
    LOG4CPLUS_ERROR(g_wandGen2Logger, "PHV2::doBuzz() incorrect _nBuzzId " << -1);
}

void PHV2::_onProbeConnectionTimeOut(void*)
{
    if (getCB()) getCB()->onAttachementFailed();
}

void PHV2::_onProbeConnected(unsigned long probeId, void*)
{
    if (getCB()) getCB()->onAttachement(probeId);
}

void PHV2::_onButton(unsigned long probeId, ButtonsEvents events, ButtonsStatus status)
{
    if (getCB()) getCB()->onButton(probeId, status, events);
}

void PHV2::_onLowBattery(unsigned long probeId, unsigned char level)
{
    if (getCB()) getCB()->onLowBattery(probeId, level);
}

void PHV2::_onProbeShutDown(unsigned long probeId)
{
    if (getCB()) getCB()->onShutdown(probeId);
}

void PHV2::_onProbeWakeUp(unsigned long probeId, ButtonsEvents events, ButtonsStatus status)
{
    if (getCB()) getCB()->onWakeUp(probeId, status, events);
}
