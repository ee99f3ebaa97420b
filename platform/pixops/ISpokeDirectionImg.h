#pragma once

#include <vector>

#include "platform/pixops/IOpImg.h"

// Spoke response of every pixel from the gradients gx (input 0), gy (input 1)
// and a gradient weight m (input 2, the magnitude), all of input 0's size.
// Around a centre c, the pixels p of the ring innerRadius <= |p - c| <= radius
// whose weight is at least minGradient vote with their weight m. With phi the
// gradient's angle and theta the direction of p - c:
//   radial  = sum m (-cos 2(phi - theta)) / sum m   (+1: every gradient across
//             its ray, as on spokes meeting in c; -1: along it, as on a disc)
//   spread  = 1 - |sum m e^(2 i phi)| / sum m       (0 for a single straight
//             edge, 1 for edges in balanced directions)
//   response = 100 radial spread, in [-100, 100].
// Pixels whose ring leaves the image, or with no vote, respond 0. Float output.
class ISpokeDirectionImg : public IOpImg {
public:
    ISpokeDirectionImg();
    ~ISpokeDirectionImg() override;

    // Public parameters, pixels and weight units; call setAltered(1) after
    // writing them.
    int radius = 10;
    int innerRadius = 2;
    int minGradient = 30;

protected:
    void update() override;

private:
    struct Offset {
        long delta;     // index step from the centre
        double c2, s2;  // cos 2 theta, sin 2 theta
    };
    std::vector<Offset> _ring;
    std::vector<double> _gx, _gy, _m;
    std::vector<double> _wm, _wc, _ws;  // m, m cos 2 phi, m sin 2 phi
    std::vector<double> _response;
};
