/*
 * Translates the stored image coordinates between full-image pixels and pixels of the ROI: getters
 * subtract the ROI origin and setters add it. The origin is read from the video configuration at
 * each call, so that configuration must be set before a ROI setter is used. With an origin of x =
 * 100, a stored centre of 640 reads as 540.
 */
#include "sensor/CamData.h"

#include "correction/residual_mesh/RegularMesh.h"
#include "sensor/RawDataEncoding.h"

CamData::CamData() : _userCamParam(0.0, 0.0)
{
    _factoryCamCorr.fill(0.0);
    _filter.fill(0.0);
    _ccdTempCorr.fill(0.0);
}

CamData::CamData(const CamData& other) = default;
CamData& CamData::operator=(const CamData& other) = default;
CamData::~CamData() = default;

CamData::Params CamData::getFactoryROICamCorr() const
{
    Params p = _factoryCamCorr;
    p[2] -= roiX();
    p[3] -= roiY();
    return p;
}

void CamData::setFactoryROICamCorr(const Params& p)
{
    _factoryCamCorr = p;
    _factoryCamCorr[2] += roiX();
    _factoryCamCorr[3] += roiY();
}

CamData::Params CamData::getUserCamCorr() const
{
    Params p = _factoryCamCorr;
    p[2] = _userCamParam.get<0>();
    p[3] = _userCamParam.get<1>();
    return p;
}

CamData::Params CamData::getUserROICamCorr() const
{
    Params p = getUserCamCorr();
    p[2] -= roiX();
    p[3] -= roiY();
    return p;
}

CamData::Pair CamData::getUserROICamParam() const
{
    return Pair(_userCamParam.get<0>() - roiX(), _userCamParam.get<1>() - roiY());
}

void CamData::setUserROICamParam(const Pair& p)
{
    _userCamParam = Pair(p.get<0>() + roiX(), p.get<1>() + roiY());
}

boost::array<double, 5> CamData::getROIFilter() const
{
    boost::array<double, 5> f = _filter;
    f[0] -= roiX();
    f[1] -= roiY();
    return f;
}

unsigned short CamData::getResidualsChecksum() const
{
    talvik::CheckWord crc;
    // One running word covers both meshes, so their order and the row order are part of the
    // result. An absent mesh adds nothing, and neither does a node without a significant residual.
    for (const MeshPtr& mesh : {_meshU, _meshV}) {
        if (!mesh) continue;
        for (unsigned int i = 0; i < mesh->getNbRow(); ++i)
            for (unsigned int j = 0; j < mesh->getNbCol(); ++j)
                if (mesh->isNodeResidualSignificant(i, j) != 0)
                    crc.addDouble(mesh->getNodeResidual(i, j));
    }
    return crc.value();
}
