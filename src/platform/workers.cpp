// The worker pool: threads started once, each taking items of the job the
// frame hands out until none is left, and then waiting for the next job. The
// items go to whichever thread asks first, so a thread that the system runs
// late (or not at all) only does less of the job, and the job is done as soon
// as its items are. A waiting worker spins briefly (the frame's steps follow
// each other within microseconds) and then sleeps on the job counter, so an
// idle pool costs nothing.
#include <sched.h>

#include <atomic>
#include <thread>

#include "platform/local.h"
#include "platform/platform.h"

namespace {

std::thread workerThreads[maxWorkers];
int32_t workerCount = 1;

// The job's items are claimed through one word: the job's generation in the
// top 32 bits, its item count in the next 16 and the next item to hand out in
// the low 16, so that a claim made for a job that has already ended can never
// succeed. The job itself is written before its generation is published and
// read only after a successful claim.
WorkerJob currentJob;
std::atomic<uint64_t> itemTicket;
std::atomic<int32_t> itemsLeft;  // items of the job not finished yet
uint32_t lastGeneration;         // the handing-out thread's own count

// Wakes the workers: the generation of the newest job. A worker may look at
// it late, after more jobs (or the stop) have come, so the stop is atomic too.
std::atomic<uint32_t> jobGeneration;
std::atomic<bool> workersStopping;
std::atomic<int32_t> workersReady;  // threads that have reached their loop

// Pause instructions a waiting thread spins through before it sleeps: some
// tens of microseconds.
constexpr int spinRounds = 4000;

// Waits until `value` differs from `old`, spinning first.
template <typename T> T awaitChange(std::atomic<T>& value, T old)
{
    for (int k = 0; k < spinRounds; ++k) {
        const T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
        spinPause();
    }
    for (;;) {
        value.wait(old, std::memory_order_acquire);
        const T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
    }
}

// Claims and runs items of job `generation` until none is left.
void runItems(uint32_t generation)
{
    uint64_t ticket = itemTicket.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<uint32_t>(ticket >> 32) != generation) return;
        const int32_t count = static_cast<int32_t>(ticket >> 16 & 0xFFFF);
        const int32_t next = static_cast<int32_t>(ticket & 0xFFFF);
        if (next >= count) return;
        if (!itemTicket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        currentJob(next);
        if (itemsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) itemsLeft.notify_one();
        ticket = itemTicket.load(std::memory_order_acquire);
    }
}

// `seen` is the generation current when the thread was started.
void runWorker(uint32_t seen)
{
    if (workersReady.fetch_add(1, std::memory_order_acq_rel) + 2 == workerCount) workersReady.notify_one();
    for (;;) {
        seen = awaitChange(jobGeneration, seen);
        if (workersStopping.load(std::memory_order_acquire)) return;
        runItems(seen);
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
    workersStopping.store(false, std::memory_order_relaxed);
    workerCount = count;
    workersReady.store(0, std::memory_order_relaxed);
    for (int32_t k = 1; k < count; ++k) workerThreads[k] = std::thread(runWorker, lastGeneration);
    // Whatever a new thread sets up for itself is done before the first job.
    int32_t ready = workersReady.load(std::memory_order_acquire);
    while (ready != count - 1) ready = awaitChange(workersReady, ready);
    return workerCount;
}

int32_t platformWorkerCount()
{
    return workerCount;
}

void platformRunItems(WorkerJob job, int32_t count)
{
    if (count <= 0) return;
    if (count > maxJobItems) count = maxJobItems;
    if (workerCount == 1) {
        for (int32_t item = 0; item < count; ++item) job(item);
        return;
    }
    currentJob = job;
    itemsLeft.store(count, std::memory_order_relaxed);
    const uint32_t generation = ++lastGeneration;
    itemTicket.store(static_cast<uint64_t>(generation) << 32 | static_cast<uint64_t>(count) << 16,
                     std::memory_order_release);
    jobGeneration.store(generation, std::memory_order_release);
    jobGeneration.notify_all();
    runItems(generation);
    int32_t left = itemsLeft.load(std::memory_order_acquire);
    while (left != 0) left = awaitChange(itemsLeft, left);
}

void stopWorkers()
{
    if (workerCount == 1) return;
    workersStopping.store(true, std::memory_order_release);
    jobGeneration.store(++lastGeneration, std::memory_order_release);
    jobGeneration.notify_all();
    for (int32_t k = 1; k < workerCount; ++k) workerThreads[k].join();
    workerCount = 1;
}
