#include "library/processing/math/Random.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

// Linear congruential generator of the C standard's reference rand(): the
// 15 high bits of a 32-bit state. Unseeded, it starts as if seeded with 1.
uint32_t g_randState = 1;

// Cached second deviate of vaGauss, unscaled.
bool g_gaussWaiting = false;
double g_gaussCached = 0.0;

constexpr double kInvRandMax = 1.0 / kRandMax;

}  // namespace

void initRandGene(unsigned seed)
{
    if (seed == 1) seed = static_cast<unsigned>(std::time(nullptr));
    g_randState = seed;
}

int randDraw()
{
    g_randState = g_randState * 1103515245u + 12345u;
    return static_cast<int>((g_randState >> 16) & 0x7FFFu);
}

double randGene()
{
    return randDraw() * kInvRandMax;
}

double vaUnif(double a)
{
    return (randGene() - 0.5) * a * 2.0;
}

double vaGauss(double sigma)
{
    if (g_gaussWaiting) {
        g_gaussWaiting = false;
        return sigma * g_gaussCached;
    }
    double u1 = 0.0;
    double u2 = 0.0;
    double q = 0.0;
    do {
        u1 = (randGene() - 0.5) * 2.0;
        u2 = (randGene() - 0.5) * 2.0;
        q = u1 * u1 + u2 * u2;
    } while (q >= 1.0);
    const double f = std::sqrt(-2.0 * std::log(q) / q);
    g_gaussCached = u1 * f;
    g_gaussWaiting = true;
    return sigma * u2 * f;
}

// The product (b - a) * draw is formed in 64 bits so that wide ranges keep the
// documented mapping instead of wrapping.
int rand(int a, int b)
{
    const int c = randDraw();
    if (c == kRandMax) return b - 1;
    const int64_t span = static_cast<int64_t>(b) - a;
    return static_cast<int>(a + span * c / kRandMax);
}

unsigned rand(unsigned a, unsigned b)
{
    const int c = randDraw();
    if (c == kRandMax) return b - 1;
    const uint32_t span = b - a;
    return a +
           static_cast<unsigned>(static_cast<uint64_t>(span) * static_cast<unsigned>(c) / kRandMax);
}
