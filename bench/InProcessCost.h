#pragma once
// The wall time and this process's CPU time (its threads and the kernel's
// work for it included) of one call, in ms.
#include <chrono>
#include <time.h>

struct InProcessCost {
    double wallMs = 0, cpuMs = 0;
};

template <class Run>
InProcessCost TimeInProcess(Run&& run) {
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto end = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6};
}
