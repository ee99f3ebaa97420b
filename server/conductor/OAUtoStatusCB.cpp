#include "server/conductor/OAUtoStatusCB.h"

OAUtoStatusCB::~OAUtoStatusCB() = default;

void OAUtoStatusCB::onGetStatus() {}
