// The image preview's row (action 9): the preview service's coder and
// oapm::ImagePreview on the controller's detection, rigid bodies to detect,
// database and reference frame; its windows' positions are kept under the
// settings store's product name and version.

#include <boost/make_shared.hpp>

#include "comm/doortalk/ImagePreviewForUDoorCoder.h"
#include "server/conductor/OACtrlRows.h"
#include "server/conductor/modules/ImagePreview.h"
#include "settings/ImagePreviewSettings.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RFDetectorSettings.h"

namespace {

using Preview = oapm::ImagePreview;
using PreviewCoder = oisa::ImagePreviewForUDoorCoder;

OACtrl::ModuleRow::ModulePtr makePreview(OACtrl& c, const OACtrl::ModuleRow::CoderPtr& coder)
{
    boost::shared_ptr<StiffsetDB> db = c.getStiffsetDb();
    auto module = boost::make_shared<Preview>(
        c.getGearHub(), c.detection(), c.volumeChecker(), c.objectsToDetect(), db,
        readSettingsGroup<ProbeDetectorSettings>(c, OAData::SETTINGS_PROBE_DETECTOR),
        readSettingsGroup<RFDetectorSettings>(c, OAData::SETTINGS_RF_DETECTOR),
        readSettingsGroup<ImagePreviewSettings>(c, OAData::SETTINGS_IMAGE_PREVIEW),
        c.settings()->getProduct(), c.settings()->getVersion(),
        boost::dynamic_pointer_cast<PreviewCoder>(coder));
    module->setTargetCS(c.getRefFrame());
    if (c.getProbe()) module->setProbe(c.getProbe());
    return module;
}

void reinitPreview(OACtrl& c, oapm::Action& module)
{
    dynamic_cast<Preview&>(module).init(
        readSettingsGroup<ProbeDetectorSettings>(c, OAData::SETTINGS_PROBE_DETECTOR),
        readSettingsGroup<RFDetectorSettings>(c, OAData::SETTINGS_RF_DETECTOR),
        readSettingsGroup<ImagePreviewSettings>(c, OAData::SETTINGS_IMAGE_PREVIEW));
}

}  // namespace

void addImagePreviewRows(OACtrl& ctrl)
{
    OACtrl::ModuleRow row;
    row.makeCoder = [] { return OACtrl::ModuleRow::CoderPtr(boost::make_shared<PreviewCoder>()); };
    row.makeModule = [](OACtrl& c, const OACtrl::ModuleRow::CoderPtr& coder, const std::string&) {
        return makePreview(c, coder);
    };
    row.attach = [](const OACtrl::ModuleRow::ModulePtr& module,
                    const OACtrl::ModuleRow::CoderPtr& coder) {
        boost::dynamic_pointer_cast<PreviewCoder>(coder)->setCallback(
            boost::dynamic_pointer_cast<Preview>(module));
    };
    row.changeSettings = [](OACtrl& c, oapm::Action& module, const std::string&) {
        reinitPreview(c, module);
    };
    ctrl.setActionRow(OAData::ImagePreview, std::move(row));
}
