#pragma once

// Processor time used so far by the calling thread, in milliseconds: in the
// kernel on its behalf and in user mode.
struct ThreadTimes {
    double kernelMs = 0.0;
    double userMs = 0.0;
    bool valid = false;  // the system told them
};

// Zeros when the system cannot tell.
ThreadTimes getThreadTimes();
