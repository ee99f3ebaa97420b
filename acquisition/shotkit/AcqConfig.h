#pragma once

#include <string>
#include <vector>

#include "acquisition/grabmaster/GrabParams.h"
#include "acquisition/shotkit/GrabRequest.h"

// A named acquisition configuration: the grab parameters of the live preview
// and of free-running acquisition, and grab requests in order.
class AcqConfig {
public:
    AcqConfig();
    AcqConfig(const AcqConfig& other);
    AcqConfig& operator=(const AcqConfig& other);
    ~AcqConfig();

    void setId(const std::string& id) { _strId = id; }
    const std::string& getId() const { return _strId; }

    void setPreviewAcqParams(const grabMaster::GrabParams& p) { _previewAcqParams = p; }
    grabMaster::GrabParams& getPreviewAcqParams() { return _previewAcqParams; }
    const grabMaster::GrabParams& getPreviewAcqParams() const { return _previewAcqParams; }

    void setFreerunAcqParams(const grabMaster::GrabParams& p) { _freerunAcqParams = p; }
    grabMaster::GrabParams& getFreerunAcqParams() { return _freerunAcqParams; }
    const grabMaster::GrabParams& getFreerunAcqParams() const { return _freerunAcqParams; }

    void setGrabRequests(const std::vector<GrabRequest>& requests) { _grabRequests = requests; }
    const std::vector<GrabRequest>& getGrabRequests() const { return _grabRequests; }

    // XML archive, root element "acqConfig"; the file holds the old content
    // or the whole new one. A failed save raises Error.
    void save(const std::string& path) const;
    // A file that cannot be read or is damaged raises the archive library's
    // exception and leaves the configuration as it was.
    void load(const std::string& path);

    // Instantiated for the boost XML and binary archives.
    template <class Archive>
    void save(Archive& archive, const unsigned int version) const;
    template <class Archive>
    void load(Archive& archive, const unsigned int version);
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);

private:
    std::string _strId;
    grabMaster::GrabParams _previewAcqParams;
    grabMaster::GrabParams _freerunAcqParams;
    std::vector<GrabRequest> _grabRequests;
};
