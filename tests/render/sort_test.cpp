#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "app/input.h"
#include "app/loop.h"
#include "platform/platform.h"
#include "render/faces.h"
#include "render/sort.h"
#include "render/state.h"
#include "render_fixture.h"

namespace {

using Sorting = RenderFixture;

// Fills depthList with `keys`; face pointers identify the entries by their
// original position.
void loadKeys(const std::vector<int32_t>& keys)
{
    for (size_t i = 0; i < keys.size(); ++i) depthList[i] = DepthEntry{static_cast<uint32_t>(i), keys[i]};
    visibleFaceCount = static_cast<uint32_t>(keys.size());
}

// The depth sort written as the plain recursion it stands for, to pin the
// order it leaves equal keys in.
void recursiveSort(DepthEntry* list, int32_t lo, int32_t hi)
{
    const int32_t pivot = list[(lo + hi) >> 1].key;
    int32_t i = lo, j = hi;
    do {
        while (list[i].key > pivot) ++i;
        while (list[j].key < pivot) --j;
        if (i <= j) std::swap(list[i++], list[j--]);
    } while (i < j);
    if (lo < j) recursiveSort(list, lo, j);
    if (i < hi) recursiveSort(list, i, hi);
}

TEST_F(Sorting, EqualKeysEndInTheOrderOfThePartitions)
{
    loadKeys({5, 9, 9, 1});
    sortDepthList(0, 3);
    const int expectedFace[] = {1, 2, 0, 3};
    const int32_t expectedKey[] = {9, 9, 5, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(depthList[k].key, expectedKey[k]);
        EXPECT_EQ(depthList[k].face, static_cast<uint32_t>(expectedFace[k]));
    }
}

TEST_F(Sorting, AnyListComesOutDescendingAsThePlainRecursionLeavesIt)
{
    // Random lists of many lengths; narrow key ranges give many equal keys,
    // wide ones many distinct. With the full stack the result must be entry for
    // entry that of the recursion; with a one-entry stack the heap sort takes
    // over and only the order of keys is fixed.
    std::mt19937 random(12345);
    reset(5000);
    for (int round = 0; round < 400; ++round) {
        const int32_t length = 1 + static_cast<int32_t>(random() % (round < 300 ? 60 : 5000));
        const int32_t range = 1 + static_cast<int32_t>(random() % (round % 2 ? 4 : 100000));
        std::vector<int32_t> keys(length);
        for (int32_t& k : keys) k = static_cast<int32_t>(random() % range) - range / 2;
        for (int32_t capacity : {sortStackCapacity, 1}) {
            loadKeys(keys);
            std::vector<DepthEntry> reference(depthList, depthList + length);
            recursiveSort(reference.data(), 0, length - 1);
            sortDepthListWithStack(0, length - 1, capacity);
            SCOPED_TRACE(::testing::Message() << "length " << length << ", range " << range << ", stack " << capacity);
            for (int32_t k = 0; k < length; ++k) {
                ASSERT_EQ(depthList[k].key, reference[k].key);
                if (capacity == sortStackCapacity) {
                    ASSERT_EQ(depthList[k].face, reference[k].face);
                }
            }
            std::vector<uint32_t> seen;
            for (int32_t k = 0; k < length; ++k) seen.push_back(depthList[k].face);
            std::sort(seen.begin(), seen.end());
            ASSERT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
        }
    }
}

// The sort on an explicit stack of `capacity` entries in its plain form,
// entry by entry: partitions only, the range that finds the stack full heap
// sorted. The reference for every stack size, small ones included.
void referenceSiftDown(DepthEntry* list, int32_t size, int32_t node)
{
    for (;;) {
        int32_t child = 2 * node + 1;
        if (child >= size) return;
        if (child + 1 < size && list[child + 1].key < list[child].key) ++child;
        if (list[node].key <= list[child].key) return;
        std::swap(list[node], list[child]);
        node = child;
    }
}

void referenceHeapSort(DepthEntry* list, int32_t size)
{
    for (int32_t node = size / 2 - 1; node >= 0; --node) referenceSiftDown(list, size, node);
    for (int32_t end = size - 1; end > 0; --end) {
        std::swap(list[0], list[end]);
        referenceSiftDown(list, end, 0);
    }
}

void referenceSortWithStack(DepthEntry* list, int32_t first, int32_t last, int32_t capacity)
{
    if (first >= last) return;
    std::vector<std::pair<int32_t, int32_t>> stack;
    int32_t lo = first, hi = last;
    for (;;) {
        const int32_t pivot = list[(lo + hi) >> 1].key;
        int32_t i = lo, j = hi;
        do {
            while (list[i].key > pivot) ++i;
            while (list[j].key < pivot) --j;
            if (i <= j) std::swap(list[i++], list[j--]);
        } while (i < j);
        if (lo < j && i < hi) {
            std::pair<int32_t, int32_t> now{lo, j}, later{i, hi};
            if (j < i && j - lo > hi - i) std::swap(now, later);
            if (static_cast<int32_t>(stack.size()) < capacity) {
                stack.push_back(later);
                lo = now.first;
                hi = now.second;
                continue;
            }
            referenceHeapSort(list + lo, hi - lo + 1);
        } else if (lo < j) {
            hi = j;
            continue;
        } else if (i < hi) {
            lo = i;
            continue;
        }
        if (stack.empty()) return;
        lo = stack.back().first;
        hi = stack.back().second;
        stack.pop_back();
    }
}

TEST_F(Sorting, EveryStackSizeLeavesTheEntriesAsThePlainSortDoes)
{
    // Keys from a few values give ranges of one, two and three distinct keys
    // at every size, the ones small ranges are finished by; small stacks make
    // the sort fall back to the heap sort at various depths, also inside small
    // ranges, where nothing may be finished any other way than the partitions
    // would. Keys that walk in small steps lie in long stretches on one side
    // of the pivot, which the scans pass four keys at a time. Sorting part of
    // the list must leave the rest untouched.
    struct Case {
        int32_t maxLength;
        int32_t keyRange;
        bool part;  // sort a random part of the list only
        bool walk;  // each key a step of up to keyRange from the one before, as neighbouring faces' keys run
    };
    const Case cases[] = {{20, 1, false, false},         {20, 2, false, false},   {40, 3, false, false},
                          {70, 4, true, false},          {300, 2, false, false},  {300, 8, true, false},
                          {3000, 3, false, false},       {3000, 40, true, false}, {3000, 500, false, false},
                          {3000, 1 << 30, false, false}, {3000, 3, false, true},  {3000, 20, true, true}};
    const int32_t capacities[] = {1, 2, 3, 4, 5, 8, sortStackCapacity};
    reset(3001);
    std::mt19937 random(2027);
    for (const Case& c : cases) {
        for (int round = 0; round < 100; ++round) {
            const int32_t length = static_cast<int32_t>(random() % (c.maxLength + 1));
            std::vector<int32_t> keys(length);
            for (int32_t k = 0; k < length; ++k) {
                keys[k] = static_cast<int32_t>(random() % c.keyRange) - c.keyRange / 2;
                if (c.walk && k > 0) keys[k] += keys[k - 1];
            }
            int32_t first = 0, last = length - 1;
            if (c.part && length > 0) {
                first = static_cast<int32_t>(random() % length);
                last = first + static_cast<int32_t>(random() % (length - first));
            }
            for (int32_t capacity : capacities) {
                loadKeys(keys);
                std::vector<DepthEntry> reference(depthList, depthList + length);
                referenceSortWithStack(reference.data(), first, last, capacity);
                sortDepthListWithStack(first, last, capacity);
                SCOPED_TRACE(::testing::Message() << "length " << length << ", keys " << c.keyRange << ", sorted "
                                                  << first << ".." << last << ", stack " << capacity);
                for (int32_t k = 0; k < length; ++k) {
                    ASSERT_EQ(depthList[k].face, reference[k].face) << "at " << k;
                    ASSERT_EQ(depthList[k].key, reference[k].key) << "at " << k;
                }
            }
        }
    }
}

TEST_F(Sorting, ShortShapesLeaveTheEntriesAsThePlainSortDoes)
{
    // Every length up to twice the longest range finished at once, in shapes
    // with long runs of equal keys, with each small stack: equal keys need
    // the most stack of all small ranges.
    reset(64);
    for (int shape = 0; shape < 5; ++shape) {
        for (int32_t length = 0; length <= 40; ++length) {
            std::vector<int32_t> keys(length);
            for (int32_t k = 0; k < length; ++k) {
                if (shape == 0) keys[k] = 7;                                // all equal
                if (shape == 1) keys[k] = k % 2;                            // alternating
                if (shape == 2) keys[k] = k < length / 3 ? 1 : 0;           // two runs
                if (shape == 3) keys[k] = k < length / 2 ? k : length - k;  // organ pipe
                if (shape == 4) keys[k] = (k * 7) % 3;                      // three keys
            }
            for (int32_t capacity : {1, 2, 3, 4, 5, sortStackCapacity}) {
                loadKeys(keys);
                std::vector<DepthEntry> reference(depthList, depthList + length);
                referenceSortWithStack(reference.data(), 0, length - 1, capacity);
                sortDepthListWithStack(0, length - 1, capacity);
                SCOPED_TRACE(::testing::Message()
                             << "shape " << shape << ", length " << length << ", stack " << capacity);
                for (int32_t k = 0; k < length; ++k) ASSERT_EQ(depthList[k].face, reference[k].face) << "at " << k;
            }
        }
    }
}

TEST_F(Sorting, DegenerateListsSortWithoutDeepRecursion)
{
    // Shapes that drive simple quicksorts to their worst case. The organ pipe
    // makes the plain recursion about 11000 calls deep; the sort must give the
    // same entries in the same order on its small fixed stack.
    const int32_t length = 200000;
    reset(length);
    for (int shape = 0; shape < 4; ++shape) {
        std::vector<int32_t> keys(length);
        for (int32_t k = 0; k < length; ++k) {
            if (shape == 0) keys[k] = k;                                // ascending
            if (shape == 1) keys[k] = 3;                                // all equal
            if (shape == 2) keys[k] = k < length / 2 ? k : length - k;  // organ pipe
            if (shape == 3) keys[k] = k % 2 ? k : -k;                   // interleaved
        }
        loadKeys(keys);
        std::vector<DepthEntry> reference(depthList, depthList + length);
        recursiveSort(reference.data(), 0, length - 1);
        sortDepthList(0, length - 1);
        SCOPED_TRACE(shape);
        for (int32_t k = 0; k < length; ++k) ASSERT_EQ(depthList[k].face, reference[k].face);
    }
}

TEST_F(Sorting, WorkerThreadsLeaveTheEntriesAsOneThreadDoes)
{
    // Lists long enough that their first partitions are made on one worker
    // (the shortest such lists among them), and in blocks on all of them:
    // random keys with many and with few equal ones, the shapes whose
    // partitions nest deeper than the stack (the heap sort then finishes a
    // range) and a list almost in order, each entry for entry as the sort
    // leaves it on one thread.
    reset(60000);
    std::mt19937 random(777);
    for (int32_t length : {1500, 6000, 60000})
        for (int shape = 0; shape < 7; ++shape) {
            std::vector<int32_t> keys(length);
            for (int32_t k = 0; k < length; ++k) {
                if (shape == 0) keys[k] = static_cast<int32_t>(random() % 7);
                if (shape == 1) keys[k] = static_cast<int32_t>(random());
                if (shape == 2) keys[k] = k;
                if (shape == 3) keys[k] = 3;
                if (shape == 4) keys[k] = k < length / 2 ? k : length - k;
                if (shape == 5) keys[k] = k % 2 ? k : -k;
                if (shape == 6) keys[k] = 4 * ((length - k) / 2);
            }
            if (shape == 6) {
                // In order, in pairs of equal keys but for the middle one: the first
                // partition swaps only the pivot, with itself.
                const int32_t mid = (length - 1) / 2;
                keys[mid] += keys[mid - 1] == keys[mid] ? -1 : 1;
            }
            loadKeys(keys);
            sortDepthListWithStack(0, length - 1, sortStackCapacity);
            const std::vector<DepthEntry> reference(depthList, depthList + length);
            for (int32_t workers : {2, 3, 7, platformCoreCount()}) {
                platformStartWorkers(workers);
                loadKeys(keys);
                sortDepthList(0, length - 1);
                SCOPED_TRACE(::testing::Message()
                             << length << " entries, shape " << shape << ", " << workers << " workers");
                for (int32_t k = 0; k < length; ++k) ASSERT_EQ(depthList[k].face, reference[k].face);
            }
            platformStartWorkers(1);
        }
}

TEST_F(Sorting, ListsPartitionedInBlocksEndAsOnOneThread)
{
    // The first partitions of a large list are made in blocks on the workers:
    // lists of a few distinct keys at random lengths make their scans meet on
    // an entry equal to the pivot, pass each other, or end right after their
    // last swap, at every place between the blocks.
    const int32_t most = 40000;
    reset(most);
    std::mt19937 random(2027);
    for (int list = 0; list < 40; ++list) {
        const int32_t length = 16384 + static_cast<int32_t>(random() % (most - 16384));
        const uint32_t distinct = 2 + random() % 4;
        std::vector<int32_t> keys(length);
        for (int32_t& key : keys) key = static_cast<int32_t>(random() % distinct);
        loadKeys(keys);
        sortDepthListWithStack(0, length - 1, sortStackCapacity);
        const std::vector<DepthEntry> reference(depthList, depthList + length);
        for (int32_t workers : {3, 7}) {
            platformStartWorkers(workers);
            loadKeys(keys);
            sortDepthList(0, length - 1);
            SCOPED_TRACE(::testing::Message() << "list " << list << ", " << workers << " workers");
            for (int32_t k = 0; k < length; ++k) ASSERT_EQ(depthList[k].face, reference[k].face);
        }
        platformStartWorkers(1);
    }
}

TEST_F(Sorting, RangeIsKeptInsideTheList)
{
    loadKeys({1, 2, 3});
    depthStore[3].key = 100;
    sortDepthList(-5, 10);
    EXPECT_EQ(depthList[0].key, 3);
    EXPECT_EQ(depthList[2].key, 1);
    EXPECT_EQ(depthStore[3].key, 100);
}

// The frame steps on a real little scene: three faces facing the user camera at
// depths 300, 100 and 200, each a separate mesh.
struct FrameOrder : RenderFixture {
    std::vector<uint32_t> pixels;
    void addQuadAt(double z) { addMesh({{-10, -10, z}, {-10, 10, z}, {10, -10, z}}, {{0, 2, 1}}); }
    void SetUp() override
    {
        RenderFixture::SetUp();
        cameraIndex = -1;
        viewState.position[0] = viewState.position[1] = viewState.position[2] = 0.0f;
        viewState.pitch = viewState.yaw = viewState.roll = 0;
        pixels.assign(640 * 480, 0);
        FrameBuffer = pixels.data();
    }
    void TearDown() override
    {
        FrameBuffer = nullptr;
        RenderFixture::TearDown();
    }
};

// Two visible faces are sorted as three are: culling puts the near one first, drawing
// must start with the far one.
TEST_F(FrameOrder, TwoOrMoreVisibleFacesAreSortedFarFirst)
{
    struct Case {
        std::vector<int32_t> depths;  // quads in culling order
        std::vector<int32_t> keys;    // drawing order
    };
    const Case cases[] = {
        {{100, 300}, {900, 300}},
        {{300, 100}, {900, 300}},
        {{100, 300, 200}, {900, 600, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.depths));
        reset();
        for (int32_t depth : c.depths) addQuadAt(depth);
        totalFaces = static_cast<uint32_t>(c.depths.size());
        buildRenderFaces();
        drawFrame(frameSettings);
        ASSERT_EQ(visibleFaceCount, static_cast<uint32_t>(c.depths.size()));
        for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(depthList[i].key, c.keys[i]);
    }
}

}  // namespace
