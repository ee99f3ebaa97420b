#pragma once

#include <list>
#include <utility>
#include <vector>

// The arithmetic of keeping cameras of several buses on one cycle-time base:
// dates are ticks of the 24.576 MHz cycle-time clock, which wraps after
// 128 s (3 145 728 000 ticks). Failures raise CamfeedError.

// Register form (seconds in bits 31-25, cycles 24-12, ticks 11-0) to ticks,
// and back for a date below the wrap.
unsigned long cycleTimeRegToTicks(unsigned long reg);
unsigned long ticksToCycleTimeReg(unsigned long ticks);

// Master date minus slave date, modulo the wrap; both below the wrap.
unsigned long computeOffset(unsigned long master, unsigned long slave);

// One pair of simultaneous master and slave dates from a burst of dates read
// alternately, master first and last (one master sample more than slave
// samples): the mean of the interleaved estimates once the nbRejected ones
// of extreme offsets (half at each end) are dropped.
void computeMasterAndSlaveDates(const std::vector<double>& masterSamples,
                                const std::vector<double>& slaveSamples, unsigned int nbRejected,
                                double& masterDate, double& slaveDate);

// Offsets of one slave camera by master date, oldest first; both columns
// are kept continuous across the wrap.
using OffsetsByMasterDate = std::list<std::pair<double, unsigned long>>;
void pushOffsetInOffsetsByMasterDateColl(double masterDate, unsigned long offset,
                                         OffsetsByMasterDate& coll, unsigned int maxSize);

// The line through the history: (drift in ticks per second, 24-bit two's
// complement when negative; offset where the slave last passed a whole
// second, slaveTicksInSecond before the newest master date).
std::pair<unsigned long, unsigned long> computeDriftAndOffset(const OffsetsByMasterDate& coll,
                                                              double slaveTicksInSecond);
