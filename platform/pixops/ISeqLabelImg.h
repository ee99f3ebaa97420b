#pragma once

#include <cstdint>
#include <vector>

#include "platform/pixops/IOpImg.h"

// One labelled blob of an ISeqLabelImg, in region coordinates.
struct IBlob {
    int xmin = 0;  // inclusive bounding box
    int ymin = 0;
    int xmax = -1;
    int ymax = -1;
    unsigned int area = 0;  // pixel count
    double sumX = 0.0;      // sum of g x over the blob's pixels, g the grey level
    double sumY = 0.0;      // sum of g y
    double sum = 0.0;       // sum of g
    double maxGrey = 0.0;   // largest grey level
};

// Binarising sequential labelling of the input region: the pixels whose grey
// level is above intensityThreshold are object pixels; 8-connected object
// pixels form one blob. Labels 1, 2, ... follow the raster order of each
// blob's first pixel; the output image holds the label of every pixel (0 for
// the background). The label type caps the number of labels: 255 for UChar,
// 65535 for UShort (the default); further blobs stay unlabelled (0) and are not
// counted. Region pixels outside the input are background.
class ISeqLabelImg : public IOpImg {
public:
    explicit ISeqLabelImg(IImage* source = nullptr);
    ~ISeqLabelImg() override;

    // Binarisation threshold (grey level); call setAltered(1) after writing it.
    double intensityThreshold = 0.0;

    // UChar or UShort; other types raise std::invalid_argument.
    void setDataType(IDataType type) override;

    // Brings the labelling up to date and returns the number of labels.
    int getNumberOfObjects();
    // The blob of label 1 ... getNumberOfObjects(); std::out_of_range
    // otherwise.
    const IBlob& getBlob(int label);

protected:
    void update() override;

private:
    struct Run {
        int y, x0, x1;       // region coordinates, x1 inclusive
        unsigned int label;  // provisional label
        double sumG, sumGX, maxG;
    };
    template <class T>
    void findRuns(const IImage& source, const Region& region);
    void addRun(int y, int x0, int x1, double sumG, double sumGX, double maxG);
    unsigned int find(unsigned int label);

    std::vector<Run> _runs;
    std::vector<unsigned int> _parent;  // union-find over provisional labels
    std::vector<unsigned int> _final;   // provisional label -> label (0: none)
    std::vector<IBlob> _blobs;
    std::vector<Run> _labelled;  // the runs written into the output
    bool _labelledValid = false;
    std::size_t _prevBegin = 0, _prevEnd = 0;  // runs of the previous row
    int _prevY = -2;
};
