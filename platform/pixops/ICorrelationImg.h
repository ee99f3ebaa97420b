#pragma once

#include <memory>
#include <vector>

#include "platform/pixops/IKernel.h"
#include "platform/pixops/IOpImg.h"

// Normalised cross-correlation of its input region with a kernel: the score
// of pixel (x, y) compares the kernel, its centre element ((w - 1) / 2,
// (h - 1) / 2) placed on (x, y), with the input pixels under it:
//   sum (I - mean I) (K - mean K) / sqrt(sum (I - mean I)^2 sum (K - mean K)^2),
// in [-1, 1]; 0 where the input or the kernel is uniform, and -1 where the
// kernel does not lie wholly inside the input. The output has the region's
// size: Float scores, or UChar scores (max(score, 0) * 255, rounded) while
// byteScores is set.
class ICorrelationImg : public IOpImg {
public:
    explicit ICorrelationImg(IImage* source = nullptr);
    ~ICorrelationImg() override;

    // Keeps its own copy of the kernel (null: none; resetCheck then raises
    // std::logic_error).
    void setKernel(const IKernel* kernel);
    const IKernel* getKernel() const { return _kernel.get(); }

    // Public parameter; call setAltered(1) after writing it.
    bool byteScores = true;

    // The score with the kernel centred on input pixel (x, y) (input
    // coordinates); the input must be up to date. Raises std::logic_error
    // without an input or a kernel.
    double scoreAt(int x, int y);

protected:
    void update() override;

private:
    void prepareKernel();

    std::unique_ptr<IKernel> _kernel;
    std::vector<double> _centred;  // K - mean K, row after row
    double _kernelNorm = 0.0;      // sqrt(sum (K - mean K)^2)
    std::vector<double> _patch;
    std::vector<double> _scores;
};
