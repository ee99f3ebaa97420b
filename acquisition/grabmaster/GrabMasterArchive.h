#pragma once

// Class versions and export keys of the stored classes of the acquisition
// library, for code that puts them in the boost archives.
#include <boost/serialization/export.hpp>
#include <boost/serialization/version.hpp>

#include "acquisition/grabmaster/CamVideoCfg.h"
#include "acquisition/grabmaster/CamVideoPrmsRegulator.h"
#include "acquisition/grabmaster/GrabParams.h"

BOOST_CLASS_VERSION(grabMaster::CamVideoCfgOnTheFly, 3)
BOOST_CLASS_VERSION(grabMaster::CamVideoCfg, 0)
BOOST_CLASS_VERSION(grabMaster::RoiOffset, 0)
BOOST_CLASS_VERSION(grabMaster::RoiSize, 0)
BOOST_CLASS_VERSION(grabMaster::CamVideoPrmsRegulator, 0)
BOOST_CLASS_VERSION(grabMaster::GrabParams, 0)
BOOST_CLASS_EXPORT_KEY2(grabMaster::CamVideoCfgOnTheFly, "grabMaster::CamVideoCfgOnTheFly")
BOOST_CLASS_EXPORT_KEY2(grabMaster::CamVideoCfg, "grabMaster::CamVideoCfg")
BOOST_CLASS_EXPORT_KEY2(grabMaster::CamVideoPrmsRegulator, "grabMaster::CamVideoPrmsRegulator")
BOOST_CLASS_EXPORT_KEY2(grabMaster::GrabParams, "grabMaster::GrabParams")
