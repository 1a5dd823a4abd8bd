#pragma once

#include <QtGlobal>

#include <sched.h>

// Keeps this process on two of the processors it may use, so a figure reads
// like one from a two-core machine. ORLUNE_BENCH_ALL_CPUS leaves it on all.
inline void pinToTwoCpus() {
    if (qEnvironmentVariableIsSet("ORLUNE_BENCH_ALL_CPUS")) return;
    cpu_set_t current;
    if (sched_getaffinity(0, sizeof current, &current) != 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    int chosen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && chosen < 2; ++cpu)
        if (CPU_ISSET(cpu, &current)) {
            CPU_SET(cpu, &two);
            ++chosen;
        }
    sched_setaffinity(0, sizeof two, &two);
}
