// The worker pool: every item of a hand-out runs once, the stages of one
// hand-out (and their beginnings) follow each other with all of the earlier
// stages' writes seen, and
// the threads in use bound the threads that run items. Each case is repeated
// so that the hand-outs meet each other's late claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int32_t maxItems = 1000;
std::atomic<int32_t> runs[maxItems];

void countRun(int32_t item)
{
    runs[item].fetch_add(1, std::memory_order_relaxed);
}

// Thread counts to try: 1, 2, 3, 7 and all cores (at most maxWorkers).
std::vector<int32_t> threadCounts()
{
    std::vector<int32_t> counts{1, 2, 3, 7, std::min(platformCoreCount(), maxWorkers)};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

TEST(Workers, EveryItemRunsOnce)
{
    for (int32_t threads : threadCounts()) {
        platformStartWorkers(threads);
        for (int32_t items : {1, threads, 2 * threads + 1, maxItems}) {
            for (int repeat = 0; repeat < 50; ++repeat) {
                for (auto& r : runs) r.store(0, std::memory_order_relaxed);
                platformRunItems(countRun, items);
                for (int32_t k = 0; k < maxItems; ++k)
                    ASSERT_EQ(runs[k].load(), k < items ? 1 : 0)
                        << threads << " threads, " << items << " items, item " << k;
            }
        }
    }
    platformStartWorkers(1);
}

// Stage 0 writes each item's square; stage 1 (one item) adds them up; stage 2
// has no items, but its beginning sets stage 4's count from the sum; stage 3
// has no items either; stage 4's items each check that they see the whole sum
// and count their runs.
int32_t squares[maxItems];
int32_t squareItems, oneItem = 1, noItems = 0, checkItems;
int64_t squareSum;
std::atomic<int32_t> checkFailures;

void writeSquare(int32_t item)
{
    squares[item] = item * item;
}
void addSquares(int32_t)
{
    squareSum = 0;
    for (int32_t k = 0; k < squareItems; ++k) squareSum += squares[k];
}
void countChecks()
{
    checkItems = static_cast<int32_t>(squareSum % 97) + 1;
}
void checkSum(int32_t item)
{
    int64_t expected = 0;
    for (int32_t k = 0; k < squareItems; ++k) expected += static_cast<int64_t>(k) * k;
    if (squareSum != expected) checkFailures.fetch_add(1, std::memory_order_relaxed);
    countRun(item);
}

TEST(Workers, StagesFollowEachOther)
{
    const WorkerStage stages[] = {
        {writeSquare, &squareItems}, {addSquares, &oneItem},  {countRun, &noItems, countChecks},
        {countRun, nullptr},         {checkSum, &checkItems},
    };
    for (int32_t threads : threadCounts()) {
        platformStartWorkers(threads);
        for (int32_t items : {1, threads, 3 * threads + 2, maxItems}) {
            for (int repeat = 0; repeat < 50; ++repeat) {
                for (auto& r : runs) r.store(0, std::memory_order_relaxed);
                std::fill(std::begin(squares), std::end(squares), -1);
                squareItems = items;
                checkItems = 0;
                checkFailures.store(0);
                platformRunStages(stages, 5);
                ASSERT_EQ(checkFailures.load(), 0) << threads << " threads, " << items << " items";
                int64_t expected = 0;
                for (int32_t k = 0; k < items; ++k) expected += static_cast<int64_t>(k) * k;
                ASSERT_EQ(checkItems, static_cast<int32_t>(expected % 97) + 1);
                for (int32_t k = 0; k < maxItems; ++k) ASSERT_EQ(runs[k].load(), k < checkItems ? 1 : 0);
            }
        }
    }
    platformStartWorkers(1);
}

std::mutex seenLock;
std::set<std::thread::id> seenThreads;
std::vector<int32_t> order;

void noteThread(int32_t item)
{
    // Long enough that an idle thread would get a share if it took any.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
    while (std::chrono::steady_clock::now() < until) {
    }
    std::lock_guard<std::mutex> hold(seenLock);
    seenThreads.insert(std::this_thread::get_id());
    order.push_back(item);
}

TEST(Workers, ThreadsInUseBoundTheThreadsThatRunItems)
{
    const int32_t started = std::min(platformCoreCount(), 8);
    if (started < 3) GTEST_SKIP() << "needs 3 cores";
    ASSERT_EQ(platformStartWorkers(started), started);
    struct Case {
        int32_t asked, used;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{0, 1}, Case{started + 5, started}, Case{1, 1}, Case{2, 2}}) {
        EXPECT_EQ(platformUseWorkers(c.asked), c.used);
        EXPECT_EQ(platformWorkerCount(), c.used);
        EXPECT_EQ(platformStartedWorkers(), started);
        // A thread let go finishes the hand-out it is in before it sleeps.
        platformRunItems(noteThread, 64);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int repeat = 0; repeat < 5; ++repeat) {
            seenThreads.clear();
            order.clear();
            platformRunItems(noteThread, 64);
            ASSERT_EQ(order.size(), 64u);
            EXPECT_LE(seenThreads.size(), static_cast<size_t>(c.used)) << "asked for " << c.asked;
            if (c.used == 1) {
                // One thread: the caller's, in order.
                EXPECT_EQ(*seenThreads.begin(), std::this_thread::get_id());
                EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
            }
        }
    }
    platformStartWorkers(1);
    EXPECT_EQ(platformWorkerCount(), 1);
}

// The timeline holds every item of a hand-out once, within the hand-out's own
// entry, on the threads in use, with its stage's name, and each begin; a
// timeline too short keeps its first entries and writes nothing past them.
TEST(Workers, TimelineRecordsEachItemOnce)
{
    const WorkerStage stages[] = {{countRun, &squareItems, nullptr, "first"},
                                  {countRun, &oneItem, countChecks, "second"}};
    squareSum = 0;
    for (int32_t threads : threadCounts()) {
        platformStartWorkers(threads);
        squareItems = 3 * threads;
        for (const int32_t capacity : {64, 3}) {
            std::vector<TimelineEntry> entries(65);
            entries[static_cast<size_t>(capacity)].stage = 99;
            platformRecordTimeline(entries.data(), capacity);
            platformRunStages(stages, 2);
            const int32_t length = platformTimelineLength();
            platformRecordTimeline(nullptr, 0);
            EXPECT_EQ(entries[static_cast<size_t>(capacity)].stage, 99) << "written past the end";
            if (capacity < 64) {
                EXPECT_EQ(length, capacity);
                continue;
            }
            // The items, the second stage's begin, and on more than one thread the hand-out.
            ASSERT_EQ(length, squareItems + 2 + (threads > 1 ? 1 : 0)) << threads << " threads";
            std::set<std::pair<int32_t, int32_t>> seen;
            for (int32_t k = 0; k < length; ++k) {
                const TimelineEntry& e = entries[static_cast<size_t>(k)];
                EXPECT_LE(e.begin, e.end);
                EXPECT_TRUE(e.worker >= 0 && e.worker < threads);
                if (e.stage < 0) {
                    EXPECT_STREQ(e.name, "first");
                    for (int32_t j = 0; j < length; ++j)
                        EXPECT_TRUE(entries[static_cast<size_t>(j)].begin >= e.begin &&
                                    entries[static_cast<size_t>(j)].end <= e.end);
                    continue;
                }
                EXPECT_STREQ(e.name, e.stage == 0 ? "first" : "second");
                EXPECT_TRUE(seen.insert({e.stage, e.item}).second) << "stage " << e.stage << " item " << e.item;
            }
            EXPECT_EQ(seen.size(), static_cast<size_t>(squareItems + 2));
            EXPECT_EQ(seen.count({1, -1}), 1u);
        }
    }
    platformStartWorkers(1);
}

}  // namespace
