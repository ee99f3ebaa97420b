#pragma once

#include <iosfwd>
#include <string>

namespace vis {

// The part of a camera's image that a sensor delivers, in pixels of the full
// frame. Getters and output need init (or a successful read) first.
class ImageROI {
public:
    ImageROI();
    ImageROI(const ImageROI& other);
    ~ImageROI();
    ImageROI& operator=(const ImageROI& other);

    // Refuses empty ids; the region is initialised only when all is stored.
    void init(const std::string& sensorId, const std::string& camId, unsigned int xOffset,
              unsigned int yOffset, unsigned int width, unsigned int height);

    const std::string& getSensorId() const;
    const std::string& getCamId() const;
    unsigned int getLeft() const;
    unsigned int getTop() const;
    unsigned int getWidth() const;
    unsigned int getHeight() const;
    unsigned int getRight() const;   // left + width
    unsigned int getBottom() const;  // top + height

    bool operator==(const ImageROI& other) const;

protected:
    void copy(const ImageROI& other);

private:
    void checkInit() const;

    std::string _sSensorId;
    std::string _sCamId;
    unsigned int _nXOffset = 0;
    unsigned int _nYOffset = 0;
    unsigned int _nWidth = 0;
    unsigned int _nHeight = 0;
    bool _bInit = false;

    friend std::istream& operator>>(std::istream& in, ImageROI& roi);
};

// Text form, one item per line: "BEGIN_ROI_FILE", "SensorId: <id>",
// "CamId: <id>", "XOffset: <n>", "YOffset: <n>", "Width: <n>", "Height: <n>",
// "END_ROI_FILE". Ids cannot contain blanks.
std::ostream& operator<<(std::ostream& out, const ImageROI& roi);
std::istream& operator>>(std::istream& in, ImageROI& roi);

}  // namespace vis
