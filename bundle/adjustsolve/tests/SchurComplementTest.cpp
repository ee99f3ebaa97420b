/*
 * Compares schurComplement with a direct triple loop on random matrices, for combinations of
 * register width, outer size m and inner size. v is m by m, y is m by inner and w is inner by m,
 * stored row by row.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bundle/adjustsolve/SchurComplement.h"

// Both register widths give, bit for bit, v minus the plain sums of y w over
// sizes around the tiles and the slices (zeros of y skipped), mirrored.
TEST(SchurComplement, EqualsThePlainSumsWithEitherRegisters)
{
    std::mt19937 gen(1);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (const opt::SchurRegisters registers :
         {opt::SchurRegisters::Widest, opt::SchurRegisters::Narrow})
        for (const unsigned int m : {1u, 3u, 4u, 7u, 8u, 9u, 66u})
            for (const unsigned int inner : {1u, 5u, 128u, 129u, 300u}) {
                SCOPED_TRACE(testing::Message() << "m " << m << ", inner " << inner);
                // s starts at -1 so that an element left unwritten shows up as a mismatch.
                std::vector<double> v(m * m), y(m * inner), w(inner * m), s(m * m, -1.0);
                for (double& x : v) x = gauss(gen);
                for (double& x : y) x = gen() % 5 == 0 ? 0.0 : gauss(gen);
                for (double& x : w) x = gauss(gen);
                opt::schurComplement(v.data(), y.data(), w.data(), m, inner, s.data(), registers);
                unsigned int bad = 0;
                for (unsigned int a = 0; a < m; ++a)
                    for (unsigned int i = a; i < m; ++i) {
                        // The sum is built in ascending k and subtracted from v once at the end.
                        // The comparison is exact, and another order could round differently.
                        double sum = 0.0;
                        for (unsigned int k = 0; k < inner; ++k) {
                            if (y[a * inner + k] == 0.0) continue;
                            sum += y[a * inner + k] * w[k * m + i];
                        }
                        const double expected = v[a * m + i] - sum;
                        // v is random and not symmetric, so both s[a][i] and s[i][a] are expected
                        // from the upper element v[a][i].
                        if (s[a * m + i] != expected || s[i * m + a] != expected) ++bad;
                    }
                EXPECT_EQ(bad, 0u);
            }
}
