// The worker pool: threads started once, each taking items of the work the
// frame hands out until none is left, and then waiting for the next hand-out.
// The items go to whichever thread asks first, so a thread that the system
// runs late (or not at all) only does less of the work, and the work is done
// as soon as its items are. One hand-out may hold several stages, each begun
// by the thread that finishes the last item of the one before, so the frame's
// steps follow each other on the workers without the caller handing each one
// out. A waiting worker spins briefly (the frame's steps follow each other
// within microseconds) and then sleeps, so an idle pool costs nothing.
#include <sched.h>

#include <atomic>
#include <thread>

#include "platform/local.h"
#include "platform/platform.h"

namespace {

std::thread workerThreads[maxWorkers];
int32_t workerCount = 1;  // threads started, the caller among them

// The threads that take items (1 .. workerCount), and the word the others
// sleep on until they are taken on again.
int32_t usedWorkers = 1;
std::atomic<int32_t> usedWord{1};

// Items are claimed through one word by adding one: a serial of the stages
// published in its top 16 bits, then the stage (8 bits), its item count (16)
// and the next item to hand out (the low 24). A thread adds only after it has
// seen an item left, so a claim past the count is rare and harmless: it
// changes only the item part, and the next stage's word replaces it. A claim
// that lands on a later stage or hand-out than the thread was waiting for is
// an item of that one, and is run as such. A thread with nothing to claim
// waits for the serial to change, or for the hand-out to finish.
//
// The word, the count of unfinished items, the generations and where the
// hand-out's stages are share a line: the one line that starting a hand-out, claiming its
// items and waiting for them move between the cores. The stages are written
// before the first is published and read only after a successful claim (the
// hand-out cannot end while an item of it is still running, so they stay in
// place). The generation of the newest hand-out is what idle workers watch; a
// worker may look at it late, after more hand-outs (or the stop) have come.
struct alignas(64) PoolLine {
    std::atomic<uint64_t> itemTicket;
    std::atomic<int32_t> itemsLeft;            // items of the current stage not finished yet
    std::atomic<uint32_t> finishedGeneration;  // of the newest hand-out finished
    std::atomic<uint32_t> jobGeneration;       // of the newest hand-out
    std::atomic<uint32_t> stageWord;           // changes with the serial, and at the finish
    int32_t stageCount;
    const WorkerStage* stages;
    uint32_t generation;
};
static_assert(sizeof(PoolLine) == 64);
PoolLine pool;
// platformRunItems' one stage, of singleCount items: read, as the stages of
// platformRunStages are, only after a claim.
WorkerStage singleStage;
int32_t singleCount;

uint32_t lastGeneration;  // the handing-out thread's own count
uint64_t handOuts;
std::atomic<bool> workersStopping;
std::atomic<int32_t> workersReady;  // threads that have reached their loop

// The timeline (platformRecordTimeline): written by the caller between
// hand-outs only, so the hand-out's start publishes it to the workers.
TimelineEntry* timeline;
int32_t timelineCapacity;
std::atomic<int32_t> timelineLength;

void recordEntry(int64_t begin, int32_t stage, int32_t item, int32_t worker, const char* name)
{
    const int64_t end = platformNanoseconds();
    const int32_t slot = timelineLength.fetch_add(1, std::memory_order_relaxed);
    if (slot < timelineCapacity) timeline[slot] = TimelineEntry{begin, end, handOuts, stage, item, worker, name};
}

// Runs item `item` of `stage` (or its begin, with item -1), recorded when the
// timeline is on.
void runStageItem(const WorkerStage& stage, int32_t index, int32_t item, int32_t worker)
{
    if (!timeline) {
        if (item < 0)
            stage.begin();
        else
            stage.run(item);
        return;
    }
    const int64_t begin = platformNanoseconds();
    if (item < 0)
        stage.begin();
    else
        stage.run(item);
    recordEntry(begin, index, item, worker, stage.name);
}

// Pause instructions a waiting thread spins through before it sleeps: some
// tens of microseconds.
constexpr int spinRounds = 4000;

// Waits until `value` differs from `old`, spinning first. A thread that goes
// to sleep counts itself in `sleepers` first, when there is a count, so that
// the thread that changes the value wakes the sleepers only when there are
// any (a wake costs a system call).
template <typename T> T awaitChange(std::atomic<T>& value, T old, std::atomic<int32_t>* sleepers = nullptr)
{
    for (int k = 0; k < spinRounds; ++k) {
        const T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
        spinPause();
    }
    for (;;) {
        if (sleepers) sleepers->fetch_add(1, std::memory_order_seq_cst);
        // Either this load sees the new value, or the changing thread sees
        // the count (both are sequentially consistent) and wakes the waiter.
        if (value.load(std::memory_order_seq_cst) == old) value.wait(old, std::memory_order_acquire);
        if (sleepers) sleepers->fetch_sub(1, std::memory_order_relaxed);
        const T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
    }
}

// The workers asleep on the generation of the newest hand-out, and the
// threads asleep in a hand-out, on its stage word.
struct alignas(64) Sleepers {
    std::atomic<int32_t> onGeneration;
    std::atomic<int32_t> onStage;
};
Sleepers sleepers;

// Changes the stage word, waking the threads asleep on it. Two threads may
// signal at once (the one that finished a hand-out, while the next hand-out
// publishes its first stage), so the word is stepped by one atomic addition:
// a load and a store could lose a step, or even take the word back to a value
// a sleeping thread waits to see change, and that thread would sleep through
// the stage it waits for.
void signalStage()
{
    pool.stageWord.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers.onStage.load(std::memory_order_seq_cst) > 0) pool.stageWord.notify_all();
}

constexpr uint64_t ticketFor(uint64_t serial, int32_t stage, int32_t count)
{
    return (serial & 0xFFFF) << 48 | static_cast<uint64_t>(stage) << 40 | static_cast<uint64_t>(count) << 24;
}
constexpr uint64_t serialOf(uint64_t ticket)
{
    return ticket >> 48;
}
constexpr int32_t stageOf(uint64_t ticket)
{
    return static_cast<int32_t>(ticket >> 40 & 0xFF);
}
constexpr int32_t countOf(uint64_t ticket)
{
    return static_cast<int32_t>(ticket >> 24 & 0xFFFF);
}
constexpr int32_t itemOf(uint64_t ticket)
{
    return static_cast<int32_t>(ticket & 0xFFFFFF);
}

// Publishes the first stage at or after `stage` that has items (each begun on
// the way), with the serial after `serial`, or marks the hand-out finished
// when there is none.
// Called by the handing-out thread before the first stage, and then by the
// thread that finished a stage (`worker`).
void beginStage(int32_t stage, uint64_t serial, int32_t worker)
{
    for (; stage < pool.stageCount; ++stage) {
        if (pool.stages[stage].begin) runStageItem(pool.stages[stage], stage, -1, worker);
        const int32_t* items = pool.stages[stage].items;
        int32_t count = items ? *items : 0;
        if (count <= 0) continue;
        if (count > maxJobItems) count = maxJobItems;
        pool.itemsLeft.store(count, std::memory_order_relaxed);
        pool.itemTicket.store(ticketFor(serial + 1, stage, count), std::memory_order_release);
        signalStage();
        return;
    }
    pool.finishedGeneration.store(pool.generation, std::memory_order_release);
    signalStage();
}

// Claims one item and runs it; false when the stage of serial `*serial` (set
// to the one seen) has none left.
bool runOneItem(uint64_t* serial, int32_t worker)
{
    uint64_t ticket = pool.itemTicket.load(std::memory_order_acquire);
    *serial = serialOf(ticket);
    if (itemOf(ticket) >= countOf(ticket)) return false;
    ticket = pool.itemTicket.fetch_add(1, std::memory_order_acq_rel);
    *serial = serialOf(ticket);
    if (itemOf(ticket) >= countOf(ticket)) return false;
    const int32_t stage = stageOf(ticket);
    runStageItem(pool.stages[stage], stage, itemOf(ticket), worker);
    if (pool.itemsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) beginStage(stage + 1, serialOf(ticket), worker);
    return true;
}

// Runs items of hand-out `generation` (or of later ones) until it is
// finished, on thread `worker` of the pool.
void runHandOut(uint32_t generation, int32_t worker)
{
    for (;;) {
        // The stage word is read before the claims, so that a change after the
        // last failed claim is never slept through.
        const uint32_t word = pool.stageWord.load(std::memory_order_acquire);
        uint64_t serial = 0;
        while (runOneItem(&serial, worker)) {
        }
        auto finished = [generation] {
            return static_cast<int32_t>(pool.finishedGeneration.load(std::memory_order_acquire) - generation) >= 0;
        };
        int32_t round = 0;
        for (; round < spinRounds; ++round) {
            if (finished()) return;
            if (serialOf(pool.itemTicket.load(std::memory_order_acquire)) != serial) break;
            spinPause();
        }
        if (round < spinRounds) continue;
        // A long stage (or a thread of it that the system runs late): sleep
        // until the next stage or the finish.
        awaitChange(pool.stageWord, word, &sleepers.onStage);
        if (finished()) return;
    }
}

// Thread `index` of the pool; `seen` is the generation current when it was started.
void runWorker(int32_t index, uint32_t seen)
{
    if (workersReady.fetch_add(1, std::memory_order_acq_rel) + 2 == workerCount) workersReady.notify_one();
    for (;;) {
        // A thread beyond those in use sleeps until it is taken on again, and
        // then joins whatever is being handed out. The count in use changes
        // only between hand-outs, and is stored before the next one is.
        int32_t used = usedWord.load(std::memory_order_acquire);
        while (index >= used && !workersStopping.load(std::memory_order_acquire)) used = awaitChange(usedWord, used);
        if (workersStopping.load(std::memory_order_acquire)) return;
        seen = awaitChange(pool.jobGeneration, seen, &sleepers.onGeneration);
        if (workersStopping.load(std::memory_order_acquire)) return;
        if (index < usedWord.load(std::memory_order_acquire)) runHandOut(seen, index);
    }
}

// Hands out `stages` (the caller's, kept until this returns) and takes part.
void handOut(const WorkerStage* stages, int32_t count)
{
    const int64_t begin = timeline ? platformNanoseconds() : 0;
    pool.stages = stages;
    pool.stageCount = count;
    pool.generation = ++lastGeneration;
    ++handOuts;
    // The workers are woken before the first stage is out: one that looks
    // early waits for the serial to change, and the caller, which claims
    // right after publishing, takes the first items.
    pool.jobGeneration.store(pool.generation, std::memory_order_seq_cst);
    if (sleepers.onGeneration.load(std::memory_order_seq_cst) > 0) pool.jobGeneration.notify_all();
    beginStage(0, serialOf(pool.itemTicket.load(std::memory_order_relaxed)), 0);
    runHandOut(pool.generation, 0);
    if (timeline) recordEntry(begin, -1, 0, 0, stages[0].name);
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
    if (count == workerCount) return platformUseWorkers(count);
    stopWorkers();
    if (count == 1) return workerCount;
    armExitHooks();
    workersStopping.store(false, std::memory_order_relaxed);
    workerCount = count;
    usedWorkers = count;
    usedWord.store(count, std::memory_order_relaxed);
    workersReady.store(0, std::memory_order_relaxed);
    for (int32_t k = 1; k < count; ++k) workerThreads[k] = std::thread(runWorker, k, lastGeneration);
    // Whatever a new thread sets up for itself is done before the first job.
    int32_t ready = workersReady.load(std::memory_order_acquire);
    while (ready != count - 1) ready = awaitChange(workersReady, ready);
    return workerCount;
}

int32_t platformStartedWorkers()
{
    return workerCount;
}

int32_t platformUseWorkers(int32_t count)
{
    if (count < 1) count = 1;
    if (count > workerCount) count = workerCount;
    if (count != usedWorkers) {
        const bool more = count > usedWorkers;
        usedWorkers = count;
        // Sequentially consistent, as every store a notify follows: the notify
        // looks whether any thread waits, and a release store could still sit
        // in this processor's store buffer while it looks, so that a thread
        // that has just gone to sleep on the old value would not be woken.
        usedWord.store(count, std::memory_order_seq_cst);
        // Only the threads beyond the count sleep on it, and fewer in use
        // leaves them beyond it: a wake (a system call for each sleeper) is
        // needed only when more are taken on. A thread still in use drops out
        // when it sees the next hand-out.
        if (more) usedWord.notify_all();
    }
    return usedWorkers;
}

int32_t platformWorkerCount()
{
    return usedWorkers;
}

void platformRunStages(const WorkerStage* stages, int32_t count)
{
    if (count <= 0) return;
    if (count > maxStages) count = maxStages;
    if (usedWorkers == 1) {
        for (int32_t s = 0; s < count; ++s) {
            if (stages[s].begin) runStageItem(stages[s], s, -1, 0);
            const int32_t items = stages[s].items ? *stages[s].items : 0;
            for (int32_t item = 0; item < items && item < maxJobItems; ++item) runStageItem(stages[s], s, item, 0);
        }
        return;
    }
    handOut(stages, count);
}

void platformRunItems(WorkerJob job, int32_t count)
{
    if (count <= 0) return;
    if (count > maxJobItems) count = maxJobItems;
    if (usedWorkers == 1) {
        const WorkerStage stage{job, nullptr};
        for (int32_t item = 0; item < count; ++item) runStageItem(stage, 0, item, 0);
        return;
    }
    singleCount = count;
    singleStage = WorkerStage{job, &singleCount};
    handOut(&singleStage, 1);
}

uint64_t platformHandOuts()
{
    return handOuts;
}

void platformRecordTimeline(TimelineEntry* entries, int32_t capacity)
{
    timeline = capacity > 0 ? entries : nullptr;
    timelineCapacity = timeline ? capacity : 0;
    timelineLength.store(0, std::memory_order_relaxed);
}

int32_t platformTimelineLength()
{
    const int32_t length = timelineLength.load(std::memory_order_relaxed);
    return length < timelineCapacity ? length : timelineCapacity;
}

void stopWorkers()
{
    if (workerCount == 1) return;
    workersStopping.store(true, std::memory_order_release);
    usedWord.store(-1, std::memory_order_seq_cst);
    usedWord.notify_all();
    pool.jobGeneration.store(++lastGeneration, std::memory_order_seq_cst);
    pool.jobGeneration.notify_all();
    for (int32_t k = 1; k < workerCount; ++k) workerThreads[k].join();
    workerCount = 1;
    usedWorkers = 1;
}
