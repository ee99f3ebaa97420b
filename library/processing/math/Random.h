#pragma once

// Process-wide 15-bit pseudo-random generator of the numeric library and the
// draws built on it. Every random number of the system comes from here; the
// C library's rand() is never used.

// Largest value of one draw; also the divisor of randGene.
constexpr int kRandMax = 32767;

// Seeds the generator: from the clock (seconds) when seed is 1, else with seed.
void initRandGene(unsigned seed);

// One raw draw in [0, 32767].
int randDraw();

// Uniform in [0, 1], both ends reachable: randDraw() / 32767.
double randGene();

// Uniform in [-a, a].
double vaUnif(double a);

// Normal deviate of standard deviation sigma (polar method, one cached
// unscaled deviate shared by all callers).
double vaGauss(double sigma);

// Integer in [a, b - 1] for a < b: b - 1 for the draw 32767, else
// a + (b - a) * draw / 32767 truncated toward zero.
int rand(int a, int b);
unsigned rand(unsigned a, unsigned b);
