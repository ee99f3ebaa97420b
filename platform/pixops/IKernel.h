#pragma once

#include <vector>

#include "platform/pixops/IDataType.h"

// A small coefficient image (a filter or a pattern): width x height elements
// of one data type, row after row, copied from the caller at construction.
class IKernel {
public:
    // Copies width * height elements of the given type from data. Raises
    // std::invalid_argument for a negative size, an unknown type, or null data
    // with a non-empty size.
    IKernel(IDataType type, const void* data, int width, int height);
    virtual ~IKernel();

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    IDataType getDataType() const { return _type; }
    // Whether the kernel is marked separable (the elements are stored whole
    // either way); false unless setSeparable says otherwise.
    bool isSeparable() const { return _separable; }
    void setSeparable(bool separable) { _separable = separable; }
    // The elements, row after row.
    const void* getData() const { return _storage.empty() ? nullptr : _storage.data(); }
    // Element (x, y) as a double; raises std::out_of_range outside the kernel.
    double getValue(int x, int y) const;

private:
    IDataType _type;
    int _width;
    int _height;
    bool _separable = false;
    std::vector<unsigned char> _storage;
};
