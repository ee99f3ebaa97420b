#pragma once

#include <memory>
#include <string>
#include <vector>

#include "acquisition/tilestore/PiecewiseImg.h"

// A collection of piecewise images; copies share the images.
class PiecewiseImgColl : public std::vector<std::shared_ptr<PiecewiseImg>> {
public:
    PiecewiseImgColl();
    PiecewiseImgColl(const PiecewiseImgColl& other);
    PiecewiseImgColl& operator=(const PiecewiseImgColl& other);
    virtual ~PiecewiseImgColl();

    // A binary archive file. The flag changes nothing of what is written.
    void save(const std::string& path, bool compress);
    // Raises the archive library's exception or Error on a damaged file and
    // then leaves the collection as it was.
    void load(const std::string& path);

    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);
};
