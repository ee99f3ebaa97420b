#include "server/conductor/OAUtoStiffsetDBCB.h"

OAUtoStiffsetDBCB::~OAUtoStiffsetDBCB() = default;

void OAUtoStiffsetDBCB::onListRigidBodies() {}

void OAUtoStiffsetDBCB::onCopyStiffset(const std::string&, const std::string&, bool) {}

void OAUtoStiffsetDBCB::onDelStiffset(const std::string&) {}

void OAUtoStiffsetDBCB::onExportStiffset(const std::string&, const std::string&) {}

void OAUtoStiffsetDBCB::onGetStiffset(const std::string&) {}

void OAUtoStiffsetDBCB::onSetStiffset(const std::string&, const Rb::Stiffset&) {}
