/*
 * Defines the defaulted destructors of OAToUCB and UtoOACB out of line.
 */
#include "comm/doortalk/OAToUCB.h"
#include "comm/doortalk/UtoOACB.h"

namespace oisa {

OAToUCB::~OAToUCB() = default;

UtoOACB::~UtoOACB() = default;

}  // namespace oisa
