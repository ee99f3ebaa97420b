/*
 * Serves the client's settings requests: change one group, save, or fetch everything. Each request
 * works on the controller's store, lets `considerSettings` carry the stored values to the hardware
 * and actions, and replies through `settingsComm()`. A changed listening address is checked for
 * its origin before it is stored.
 */
#include "server/conductor/OAUtoSettingsCB.h"

#include <log4cplus/loggingmacros.h>

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>
#include <list>
#include <memory>
#include <vector>

#include "comm/doortalk/SettingsToUCB.h"
#include "comm/oadi/Coder.h"
#include "comm/oadi/CommServer.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/OACtrl.h"
#include "settings/OisSettings.h"
#include "settings/Settings.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "OAUtoSettingsCB"

namespace {

// The reference returned outlives the local pointer, so it counts on the controller keeping its
// store during the request. Throws if there is none.
AppSettings& store(const OACtrl& ctrl)
{
    const boost::shared_ptr<AppSettings> settings = ctrl.settings();
    if (!settings) CONDUCTOR_THROW("no settings store");
    return *settings;
}

std::list<std::string> asList(const std::vector<std::string>& names)
{
    return std::list<std::string>(names.begin(), names.end());
}

}  // namespace

OAUtoSettingsCB::~OAUtoSettingsCB() = default;

namespace {

// The settings request being served came from a connection on the loopback
// interface: a program beside the server.
bool requestFromThisMachine(const OACtrl& ctrl)
{
    const auto coder = boost::dynamic_pointer_cast<oadi::Coder>(ctrl.settingsComm());
    const boost::shared_ptr<oadi::CommServer> server = ctrl.server();
    // If the requester cannot be determined, the answer is no, so a missing coder, server or
    // connection counts as a remote request.
    if (!coder || !server || coder->requesterSockId() == oadi::Coder::kNoDestination) return false;
    return server->isLoopback(coder->requesterSockId());
}

// A new listening address, which only a program on this machine may set:
// one from the network could open the server to every interface.
bool listeningAddressRefused(const OACtrl& ctrl, const AppSettings& settings,
                             OAData::SettingTypes type, const Settings& group)
{
    if (type != OAData::SETTINGS_OIS) return false;
    const auto* asked = dynamic_cast<const OisSettings*>(&group);
    const auto* stored = dynamic_cast<const OisSettings*>(settings.getSettings(type));
    // An unchanged address is no reason to refuse, so a remote client can still change the other
    // fields of this group.
    if (!asked || !stored || asked->_sServerAddress == stored->_sServerAddress) return false;
    if (requestFromThisMachine(ctrl)) return false;
    LOG4CPLUS_WARN(conductorLogger(), "listening address change to \"" << asked->_sServerAddress
                                          << "\" refused : not asked from this machine");
    return true;
}

}  // namespace

void OAUtoSettingsCB::onModify(OAData::SettingTypes type, std::string text)
{
    AppSettings& settings = store(_ctrl);
    // No group for a type outside 0 to 16: logged by the store, no reply.
    const std::unique_ptr<Settings> group(settings.createSettings(type));
    if (!group) return;
    group->fromString(text);
    // Refused as a group the store refuses: nothing stored.
    if (listeningAddressRefused(_ctrl, settings, type, *group)) {
        // The stored group is applied again and its state reported, so the client still gets an
        // answer to the refused request.
        _ctrl.considerSettings(type);
        _ctrl.settingsComm()->onModified(type, settings.areSettingsModified());
        return;
    }
    // True means that the change affected the other groups too: each is sent again and applied. On
    // false only the requested group is applied.
    if (settings.setSettings(type, group.get())) {
        // The other groups were read again for the new compensation mode.
        _ctrl.considerSettings(type);
        for (int t = 0; t < OAData::SETTINGS_COUNT; ++t) {
            // This group has just been applied and its text came from the client.
            if (t == type) continue;
            const auto other = static_cast<OAData::SettingTypes>(t);
            _ctrl.settingsComm()->onSettings(other, settings.getSettings(other)->toString());
            _ctrl.considerSettings(other);
        }
    } else {
        _ctrl.considerSettings(type);
    }
    _ctrl.settingsComm()->onModified(type, settings.areSettingsModified());
    _ctrl.onTemperatureInfo();
}

void OAUtoSettingsCB::onSave()
{
    _ctrl.settingsComm()->onSaved(store(_ctrl).saveSettings());
}

// Sends all groups, the scale bar and trajectory lists and the modified state.
void OAUtoSettingsCB::onGetAll(bool reload)
{
    AppSettings& settings = store(_ctrl);
    // Loading comes first, so the groups sent below are the reloaded ones; only then are they also
    // applied. Without a reload the hardware already follows the store, and they are just sent.
    if (reload) settings.loadSettings();
    for (int t = 0; t < OAData::SETTINGS_COUNT; ++t) {
        const auto type = static_cast<OAData::SettingTypes>(t);
        _ctrl.settingsComm()->onSettings(type, settings.getSettings(type)->toString());
        if (reload) _ctrl.considerSettings(type);
    }
    // The call returns one list and fills this one as its second result, so it must run before
    // `second` is converted.
    std::vector<std::string> second;
    std::list<std::string> first = asList(settings.getScaleBarList(second));
    std::list<std::string> filled = asList(second);
    _ctrl.settingsComm()->onScaleBarList(first, filled);
    std::list<std::string> trajectories = asList(settings.getTrajectoryList());
    _ctrl.settingsComm()->onTrajectoryList(trajectories);
    _ctrl.settingsComm()->onModified(!settings.areSettingsModified());
    _ctrl.onTemperatureInfo();
}
