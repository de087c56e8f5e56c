/*
 * Counts the cores this process may use and reads a monotonic clock.
 */
#include "host.h"

#include <algorithm>
#include <ctime>
#include <sched.h>
#include <unistd.h>

int CoreCount()
{
    cpu_set_t set;
    // The affinity mask counts only the cores a pinned process may use; online CPUs are the
    // fallback.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

double MonotonicSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}
