#include "server/conductor/OAUtoTipDBCB.h"

OAUtoTipDBCB::~OAUtoTipDBCB() = default;

void OAUtoTipDBCB::onListTips() {}

void OAUtoTipDBCB::onListTipsCal() {}

void OAUtoTipDBCB::onAddTip(const std::string&, double, bool) {}

void OAUtoTipDBCB::onDelTip(const std::string&) {}

void OAUtoTipDBCB::onGetTip(const std::string&) {}

void OAUtoTipDBCB::onSetTip(const std::string&, const std::string&) {}

void OAUtoTipDBCB::onActivateTip(const std::string&) {}

void OAUtoTipDBCB::onTipCalibration(const std::string&, bool, double, double, double) {}
