#include "server/conductor/OAUtoSettingsCB.h"

OAUtoSettingsCB::~OAUtoSettingsCB() = default;

void OAUtoSettingsCB::onModify(OAData::SettingTypes, std::string) {}

void OAUtoSettingsCB::onSave() {}

void OAUtoSettingsCB::onGetAll(bool) {}
