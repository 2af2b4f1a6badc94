// The worker pool: threads started once, each running the job the frame hands
// out and then waiting for the next one. A waiting worker spins briefly (the
// frame's steps follow each other within microseconds) and then sleeps on the
// job counter, so an idle pool costs nothing.
#include <emmintrin.h>
#include <sched.h>

#include <atomic>
#include <thread>

#include "platform/local.h"
#include "platform/platform.h"

namespace {

std::thread workerThreads[maxWorkers];
int32_t workerCount = 1;

// The job of the current generation; written before the generation moves on
// (release) and read after it was seen (acquire).
WorkerJob currentJob;
bool workersStopping;
std::atomic<uint32_t> jobGeneration;
std::atomic<int32_t> workersBusy;

// Pause instructions a waiting thread spins through before it sleeps: some
// tens of microseconds.
constexpr int spinRounds = 4000;

// Waits until `value` differs from `old`, spinning first.
template <typename T>
T awaitChange(std::atomic<T>& value, T old)
{
    for (int k = 0; k < spinRounds; ++k) {
        const T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
        _mm_pause();
    }
    for (;;) {
        value.wait(old, std::memory_order_acquire);
        const T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
    }
}

// `seen` is the generation current when the thread was started.
void runWorker(int32_t worker, uint32_t seen)
{
    for (;;) {
        seen = awaitChange(jobGeneration, seen);
        if (workersStopping) return;
        currentJob(worker, workerCount);
        if (workersBusy.fetch_sub(1, std::memory_order_acq_rel) == 1) workersBusy.notify_one();
    }
}

}  // namespace

int32_t platformCoreCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int32_t>(hardware) : 1;
}

int32_t platformStartWorkers(int32_t count)
{
    if (count < 1) count = 1;
    if (count > maxWorkers) count = maxWorkers;
    if (count == workerCount) return workerCount;
    stopWorkers();
    if (count == 1) return workerCount;
    armExitHooks();
    workersStopping = false;
    workerCount = count;
    const uint32_t generation = jobGeneration.load(std::memory_order_relaxed);
    for (int32_t k = 1; k < count; ++k) workerThreads[k] = std::thread(runWorker, k, generation);
    return workerCount;
}

int32_t platformWorkerCount()
{
    return workerCount;
}

void platformRunWorkers(WorkerJob job)
{
    if (workerCount == 1) {
        job(0, 1);
        return;
    }
    currentJob = job;
    workersBusy.store(workerCount - 1, std::memory_order_relaxed);
    jobGeneration.fetch_add(1, std::memory_order_release);
    jobGeneration.notify_all();
    job(0, workerCount);
    int32_t busy = workersBusy.load(std::memory_order_acquire);
    while (busy != 0) busy = awaitChange(workersBusy, busy);
}

void stopWorkers()
{
    if (workerCount == 1) return;
    workersStopping = true;
    jobGeneration.fetch_add(1, std::memory_order_release);
    jobGeneration.notify_all();
    for (int32_t k = 1; k < workerCount; ++k) workerThreads[k].join();
    workerCount = 1;
}
