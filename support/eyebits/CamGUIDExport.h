#pragma once

// The boost serialization export key of CamGUID, for code that serialises it
// through the archives' class registry.

#include <boost/serialization/export.hpp>

#include "support/eyebits/CamGUID.h"

BOOST_CLASS_EXPORT_KEY2(su::CamGUID, "su::CamGUID")
