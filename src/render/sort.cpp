// The depth sort: depthList ordered far to near by a quicksort on a fixed
// stack, its partitions picked by range size, small ranges finished from a
// table, the first partitions of a large list made here and the ranges that
// remain sorted on the workers.
#include "render/sort.h"

#include <cassert>
#include <cstring>

#include "platform/platform.h"
#include "render/bands.h"
#include "render/local.h"
#include "render/render.h"
#include "render/simd.h"
#include "render/state.h"

namespace {

struct SortRange {
    int32_t lo, hi;
};

// Where both sides lo..j and i..hi of a partition remain: the one sorted now
// and the one that waits. Sides that share an entry go left first, exactly as
// the recursion does; of disjoint ones the larger waits.
struct SortSides {
    SortRange now, later;
};

SortSides orderSides(int32_t lo, int32_t hi, int32_t i, int32_t j)
{
    if (j < i && j - lo > hi - i) return SortSides{{i, hi}, {lo, j}};
    return SortSides{{lo, j}, {i, hi}};
}

void swapEntries(DepthEntry& a, DepthEntry& b)
{
    const DepthEntry t = a;
    a = b;
    b = t;
}

// Sift-down in a min-heap over depthList[base .. base + size - 1].
void siftDown(int32_t base, int32_t size, int32_t node)
{
    for (;;) {
        int32_t child = 2 * node + 1;
        if (child >= size) return;
        if (child + 1 < size && depthList[base + child + 1].key < depthList[base + child].key) ++child;
        if (depthList[base + node].key <= depthList[base + child].key) return;
        swapEntries(depthList[base + node], depthList[base + child]);
        node = child;
    }
}

// Heap sort of depthList[lo..hi], largest key first: the smallest key is moved
// to the end again and again. Only for ranges the partition stack cannot hold.
void heapSortRange(int32_t lo, int32_t hi)
{
    const int32_t size = hi - lo + 1;
    for (int32_t node = size / 2 - 1; node >= 0; --node) siftDown(lo, size, node);
    for (int32_t end = size - 1; end > 0; --end) {
        swapEntries(depthList[lo], depthList[lo + end]);
        siftDown(lo, end, 0);
    }
}

// The reference partition, one key at a time: list[lo..hi] partitioned around
// the middle entry's key; the scan loop stops as soon as i is no longer below
// j, so the two ranges lo..j and i..hi that remain may share entry i == j.
// Every faster partition below ends exactly where this one does, and the sort
// uses it for the range sizes where they are not faster.
struct PartitionEnds {
    int32_t i, j;
};

PartitionEnds referencePartition(DepthEntry* list, int32_t lo, int32_t hi)
{
    // Walked by pointer rather than by index, which keeps the scan loops to a
    // load, a compare and a step; `jEnd` points just after entry j, so that
    // it never points before the list when j ends at lo - 1.
    const int32_t pivot = list[(lo + hi) >> 1].key;
    DepthEntry* i = list + lo;
    DepthEntry* jEnd = list + hi + 1;
    do {
        while (i->key > pivot) ++i;
        while (jEnd[-1].key < pivot) --jEnd;
        if (i < jEnd) {
            swapEntries(*i, jEnd[-1]);
            ++i;
            --jEnd;
        }
    } while (jEnd - i > 1);
    return PartitionEnds{static_cast<int32_t>(i - list), static_cast<int32_t>(jEnd - list) - 1};
}

// The keys of entries at[0..3], in that order.
I32x4 fourKeys(const DepthEntry* at)
{
    return i32x4_oddLanes(i32x4_load(at), i32x4_load(at + 2));
}

// The same partition for ranges of at most 64 entries, on two masks made
// first, of the keys above and of those below the pivot: a scan finds its
// stop as the nearest bit, going no farther than the entry the last swap put
// in its way (the only entry it can meet that the masks no longer describe),
// so each swap costs the same few steps and only the loop's end is guessed.
PartitionEnds partitionRangeByMasks(DepthEntry* list, int32_t lo, int32_t hi)
{
    const int32_t pivot = list[(lo + hi) >> 1].key;
    const int32_t count = hi - lo + 1;
    const I32x4 pivots = i32x4_splat(pivot);
    DepthEntry* const range = list + lo;
    uint64_t above = 0, below = 0;
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const I32x4 keys = fourKeys(range + k);
        above |= static_cast<uint64_t>(i32x4_signMask(i32x4_cmpgt(keys, pivots))) << k;
        below |= static_cast<uint64_t>(i32x4_signMask(i32x4_cmplt(keys, pivots))) << k;
    }
    for (; k < count; ++k) {
        above |= static_cast<uint64_t>(range[k].key > pivot) << k;
        below |= static_cast<uint64_t>(range[k].key < pivot) << k;
    }
    const uint64_t inRange = count == 64 ? ~0ull : (1ull << count) - 1;
    const uint64_t stopsI = ~above & inRange;  // where the scan of i stops
    const uint64_t stopsJ = ~below & inRange;  // where the scan of j stops
    // Both find the pivot's entry at the latest, so the first swap is made.
    int32_t i = __builtin_ctzll(stopsI);
    int32_t j = 63 - __builtin_clzll(stopsJ);
    for (;;) {
        swapEntries(range[i], range[j]);
        ++i;
        --j;
        if (i >= j) break;
        // Here 0 < i < j < 63.
        const uint64_t aheadI = stopsI & (~0ull << i);
        const int32_t nextI = aheadI ? __builtin_ctzll(aheadI) : 64;
        i = nextI < j + 1 ? nextI : j + 1;
        const uint64_t aheadJ = stopsJ & ((2ull << j) - 1);
        const int32_t nextJ = aheadJ ? 63 - __builtin_clzll(aheadJ) : -1;
        j = nextJ > i - 1 ? nextJ : i - 1;
        if (i > j) break;
    }
    return PartitionEnds{lo + i, lo + j};
}

// The same partition for long ranges, with the stops found ahead in blocks.
// The scan of i stops at the entries whose key is at most the pivot (its left
// stops), the scan of j at those whose key is at least the pivot (its right
// stops), and the entries between the two scans are untouched until they
// pass them. So the left stops of the next stopBlock entries ahead of i are
// listed at once, with no branch on the keys, and likewise the right stops
// behind j; each swap then takes the next stop of each list. A listed stop at
// or past the last swap's other entry is not met: the scan stops there first,
// at the entry that swap put in its way, as the one-by-one scans do. The scans
// end as the reference's loop does: when they pass each other, or when the
// last swap left fewer than two entries between its two.
constexpr int32_t stopBlock = 64;

// For each mask of which of four entries are stops, their offsets packed
// first (the lanes after them are never read), and how many there are.
struct PackedStops {
    int32_t offsets[16][4];
    uint8_t counts[16];
};

constexpr PackedStops makePackedStops()
{
    PackedStops packed{};
    for (int32_t mask = 0; mask < 16; ++mask) {
        int32_t count = 0;
        for (int32_t k = 0; k < 4; ++k)
            if (mask >> k & 1) packed.offsets[mask][count++] = k;
        packed.counts[mask] = static_cast<uint8_t>(count);
    }
    return packed;
}
constexpr PackedStops packedStops = makePackedStops();

// The four bits of a mask in the other order.
constexpr uint8_t reversedFour[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// The positions from .. end - 1 whose key is at most the pivot, in order, into
// `stops` (room for stopBlock + 3); returns how many. Four keys at a time: the
// offsets of those that stop are written packed, with lanes after them that
// the next four overwrite.
int32_t listLeftStops(const DepthEntry* list, int32_t from, int32_t end, int32_t pivot, int32_t* stops)
{
    const I32x4 pivots = i32x4_splat(pivot);
    int32_t count = 0, p = from;
    for (; end - p >= 4; p += 4) {
        const uint32_t found = ~i32x4_signMask(i32x4_cmpgt(fourKeys(list + p), pivots)) & 15;
        i32x4_store(stops + count, i32x4_add(i32x4_load(packedStops.offsets[found]), i32x4_splat(p)));
        count += packedStops.counts[found];
    }
    for (; p < end; ++p) {
        stops[count] = p;
        count += list[p].key <= pivot;
    }
    return count;
}

// The positions from down to end + 1 whose key is at least the pivot, in that
// order, into `stops` (room for stopBlock + 3); returns how many.
int32_t listRightStops(const DepthEntry* list, int32_t from, int32_t end, int32_t pivot, int32_t* stops)
{
    const I32x4 pivots = i32x4_splat(pivot);
    int32_t count = 0, p = from;
    for (; p - end >= 4; p -= 4) {
        // Bit k of `found`: the entry at p - k stops the scan.
        const uint32_t below = i32x4_signMask(i32x4_cmplt(fourKeys(list + p - 3), pivots));
        const uint32_t found = reversedFour[~below & 15];
        i32x4_store(stops + count, i32x4_sub(i32x4_splat(p), i32x4_load(packedStops.offsets[found])));
        count += packedStops.counts[found];
    }
    for (; p > end; --p) {
        stops[count] = p;
        count += list[p].key >= pivot;
    }
    return count;
}

PartitionEnds partitionRangeByBlocks(DepthEntry* list, int32_t lo, int32_t hi)
{
    const int32_t pivot = list[(lo + hi) >> 1].key;
    int32_t lefts[stopBlock + 3], rights[stopBlock + 3];
    int32_t leftCount = 0, leftNext = 0, rightCount = 0, rightNext = 0;
    // The next entries to list stops from, and the entries the last swap
    // exchanged (before the first, just outside the range).
    int32_t leftFrom = lo, rightFrom = hi;
    int32_t lastLeft = lo - 1, lastRight = hi + 1;
    for (;;) {
        // Stops are listed only among the untouched entries, lastLeft + 1 ..
        // lastRight - 1; past them the scan meets lastRight (lastLeft) first.
        while (leftNext == leftCount && leftFrom < lastRight) {
            const int32_t end = lastRight - leftFrom > stopBlock ? leftFrom + stopBlock : lastRight;
            leftCount = listLeftStops(list, leftFrom, end, pivot, lefts);
            leftNext = 0;
            leftFrom = end;
        }
        while (rightNext == rightCount && rightFrom > lastLeft) {
            const int32_t end = rightFrom - lastLeft > stopBlock ? rightFrom - stopBlock : lastLeft;
            rightCount = listRightStops(list, rightFrom, end, pivot, rights);
            rightNext = 0;
            rightFrom = end;
        }
        // The swaps of as many stops as both lists hold are made in one run
        // when the last of them lie more than two entries apart: every one of
        // them is then made and none ends the scans.
        const int32_t run =
            leftCount - leftNext < rightCount - rightNext ? leftCount - leftNext : rightCount - rightNext;
        if (run > 1 && lefts[leftNext + run - 1] + 2 < rights[rightNext + run - 1]) {
            for (int32_t k = 0; k < run; ++k) swapEntries(list[lefts[leftNext + k]], list[rights[rightNext + k]]);
            leftNext += run;
            rightNext += run;
            lastLeft = lefts[leftNext - 1];
            lastRight = rights[rightNext - 1];
            continue;
        }
        int32_t i = lastRight, j = lastLeft;
        if (leftNext < leftCount && lefts[leftNext] < lastRight) i = lefts[leftNext];
        if (rightNext < rightCount && rights[rightNext] > lastLeft) j = rights[rightNext];
        if (i > j) return PartitionEnds{i, j};
        swapEntries(list[i], list[j]);
        ++leftNext;
        ++rightNext;
        lastLeft = i;
        lastRight = j;
        if (lastRight - lastLeft <= 2) return PartitionEnds{lastLeft + 1, lastRight - 1};
    }
}

// The partition the sort makes on a range of its size: on masks from
// minPartitionByMasks to 64 entries, with listed stops above that, one by
// one below. The bound is measured; below it the one-by-one scans cost less.
constexpr int32_t minPartitionByMasks = 17;

PartitionEnds partitionSortRange(DepthEntry* list, int32_t lo, int32_t hi)
{
    const int32_t count = hi - lo + 1;
    if (count >= minPartitionByMasks && count <= 64) return partitionRangeByMasks(list, lo, hi);
    if (count > 64) return partitionRangeByBlocks(list, lo, hi);
    return referencePartition(list, lo, hi);
}

// Small ranges finished at once. Which entry of a range ends where depends on
// nothing but the range's length and the pattern of its keys, so for ranges
// of at most orderWindow entries holding one or two distinct keys the
// partitions' result is looked up instead of made: the pattern is the mask of
// the entries that hold the larger key (all of them when every key is equal).
// Each order packs, in hexadecimal digit k, the range's entry that ends at
// its position k. Two distinct keys are looked up for at most maxTwoKeyRange
// entries, equal ones for up to orderWindow.
constexpr int32_t orderWindow = 16;
constexpr int32_t maxTwoKeyRange = 12;

struct SmallRangeOrders {
    uint64_t twoKeys[2 << maxTwoKeyRange];  // at (1 << length) + mask
    uint64_t equalKeys[orderWindow + 1];    // by length
    int32_t stackNeeded;                    // the most stack entries the partitions of any of them take
};

// Sorts list[0..count-1] with the partitions of sortDepthListWithStack and a
// stack that never runs out; returns the most entries it held at once (the
// stack entries the sort would have to have left for this range).
int32_t sortSmallList(DepthEntry* list, int32_t count)
{
    SortRange stack[orderWindow];
    int32_t pending = 0, needed = 0;
    int32_t lo = 0, hi = count - 1;
    while (lo < hi) {
        const auto [i, j] = referencePartition(list, lo, hi);
        const bool left = lo < j;
        const bool right = i < hi;
        if (left && right) {
            const auto [now, later] = orderSides(lo, hi, i, j);
            stack[pending++] = later;
            if (pending > needed) needed = pending;
            lo = now.lo;
            hi = now.hi;
        } else if (left) {
            hi = j;
        } else if (right) {
            lo = i;
        } else if (pending > 0) {
            --pending;
            lo = stack[pending].lo;
            hi = stack[pending].hi;
        } else {
            break;
        }
    }
    return needed;
}

// The order the sort leaves a range of `count` entries in, whose entries in
// `largerKey` hold key 1 and the others key 0.
uint64_t smallRangeOrder(int32_t count, uint32_t largerKey, int32_t& stackNeeded)
{
    DepthEntry list[orderWindow];
    for (int32_t k = 0; k < count; ++k)
        list[k] = DepthEntry{static_cast<uint32_t>(k), static_cast<int32_t>((largerKey >> k) & 1)};
    const int32_t needed = sortSmallList(list, count);
    if (needed > stackNeeded) stackNeeded = needed;
    uint64_t order = 0;
    for (int32_t k = 0; k < count; ++k) order |= static_cast<uint64_t>(list[k].face) << (4 * k);
    return order;
}

SmallRangeOrders buildSmallRangeOrders()
{
    SmallRangeOrders orders{};
    for (int32_t count = 1; count <= orderWindow; ++count) {
        if (count <= maxTwoKeyRange)
            for (uint32_t mask = 0; mask < 1u << count; ++mask)
                orders.twoKeys[(1u << count) + mask] = smallRangeOrder(count, mask, orders.stackNeeded);
        orders.equalKeys[count] = smallRangeOrder(count, (1u << count) - 1, orders.stackNeeded);
    }
    return orders;
}

// Built once at start-up; the sort only reads it.
const SmallRangeOrders smallRangeOrders = buildSmallRangeOrders();

// The mask of the 16 keys in k0..k3 that equal `key`.
uint32_t keyMask(I32x4 k0, I32x4 k1, I32x4 k2, I32x4 k3, int32_t key)
{
    const I32x4 wanted = i32x4_splat(key);
    const I32x4 low = i32x4_pack16(i32x4_cmpeq(k0, wanted), i32x4_cmpeq(k1, wanted));
    const I32x4 high = i32x4_pack16(i32x4_cmpeq(k2, wanted), i32x4_cmpeq(k3, wanted));
    return i8x16_signMask(i16x8_pack8(low, high));
}

// Finishes depthList[lo..hi] (at most orderWindow entries) by its looked-up
// order when its keys allow it and the sort, with `room` stack entries left,
// would not run out of them inside it; returns whether it did. The
// orderWindow entries read from `window` on hold the range and lie inside
// first..last, the entries this sort owns; only the range's are written.
bool finishSmallRange(int32_t lo, int32_t hi, int32_t first, int32_t last, int32_t room)
{
    if (room < smallRangeOrders.stackNeeded) return false;
    const int32_t window = lo + orderWindow - 1 <= last ? lo : last - (orderWindow - 1);
    if (window < first) return false;
    const int32_t count = hi - lo + 1;
    const int32_t offset = lo - window;
    const uint32_t inRange = ((1u << count) - 1) << offset;
    DepthEntry* const out = depthList + window;
    DepthEntry entries[orderWindow];
    std::memcpy(entries, out, sizeof entries);
    I32x4 pairs[orderWindow / 2];
    for (int32_t k = 0; k < orderWindow / 2; ++k) pairs[k] = i32x4_load(entries + 2 * k);
    // The keys alone, four to a register.
    const I32x4 k0 = i32x4_oddLanes(pairs[0], pairs[1]);
    const I32x4 k1 = i32x4_oddLanes(pairs[2], pairs[3]);
    const I32x4 k2 = i32x4_oddLanes(pairs[4], pairs[5]);
    const I32x4 k3 = i32x4_oddLanes(pairs[6], pairs[7]);
    const int32_t keyA = entries[offset].key;
    const uint32_t withA = keyMask(k0, k1, k2, k3, keyA) & inRange;
    const uint32_t rest = inRange & ~withA;
    const int32_t keyB = rest ? entries[__builtin_ctz(rest)].key : keyA;
    const uint32_t withB = keyMask(k0, k1, k2, k3, keyB) & inRange;
    if (inRange & ~(withA | withB)) return false;
    uint64_t order;
    if (count <= maxTwoKeyRange)
        order = smallRangeOrders.twoKeys[(1u << count) + ((keyA > keyB ? withA : withB) >> offset)];
    else if (!rest)
        order = smallRangeOrders.equalKeys[count];
    else
        return false;
    // Only the range's own entries are written, from the copy.
    const DepthEntry* const range = entries + offset;
    for (int32_t k = 0; k < count; ++k) out[offset + k] = range[(order >> (4 * k)) & 15];
    return true;
}

}  // namespace

void sortDepthListWithStack(int32_t first, int32_t last, int32_t capacity)
{
    // The stack size is the caller's constant, never data: one outside the stack is a
    // mistake in the caller (release builds still clamp it).
    assert(capacity >= 1 && capacity <= sortStackCapacity);
    if (capacity < 1) capacity = 1;
    if (capacity > sortStackCapacity) capacity = sortStackCapacity;
    if (first < 0) first = 0;
    if (last > static_cast<int32_t>(visibleFaceCount) - 1) last = static_cast<int32_t>(visibleFaceCount) - 1;
    if (first >= last) return;

    SortRange stack[sortStackCapacity];
    int32_t pending = 0;
    int32_t lo = first, hi = last;
    for (;;) {
        if (hi - lo < orderWindow && finishSmallRange(lo, hi, first, last, capacity - pending)) {
            if (pending == 0) return;
            --pending;
            lo = stack[pending].lo;
            hi = stack[pending].hi;
            continue;
        }
        const auto [i, j] = partitionSortRange(depthList, lo, hi);

        const bool left = lo < j;
        const bool right = i < hi;
        if (left && right) {
            // One range is sorted now, the other waits on the stack.
            const auto [now, later] = orderSides(lo, hi, i, j);
            if (pending < capacity) {
                stack[pending++] = later;
                lo = now.lo;
                hi = now.hi;
                continue;
            }
            heapSortRange(lo, hi);
        } else if (left) {
            hi = j;
            continue;
        } else if (right) {
            lo = i;
            continue;
        }
        if (pending == 0) return;
        --pending;
        lo = stack[pending].lo;
        hi = stack[pending].hi;
    }
}

namespace {

// The sort on worker threads. Its first partitions are made as the sort above
// makes them, level by level on the workers (the ranges of a level share no
// entry, so they are partitioned side by side), until there are ranges enough
// for every worker; each range that remains is then sorted on its own. The
// sort above finishes a range it starts with `pending` ranges waiting before
// it returns to them, using only the stack entries above them, so a range
// sorted alone with a stack of capacity - pending entries ends exactly the
// same, and ranges that share no entry can be sorted at the same time (a
// small range finished at once touches no entry outside the range its sort
// was called on). Where the two sides of a partition share an entry, the left
// one is sorted first, so both stay one task, in that order. Which ranges are
// partitioned here and which are sorted whole changes only who does the work:
// the entries end the same.
struct SortTask {
    SortRange first, then;  // `then` is empty (lo > hi) unless the sides share an entry
    int32_t firstPending, thenPending;
};

constexpr int32_t maxSortTasks = 4 * maxWorkers;
// Ranges shorter than minSplitSize are not worth partitioning here: every
// level keeps the workers waiting for its largest range, but ranges of a few
// hundred entries spread the sort over all of them. Lists too short to leave
// two such ranges are sorted on one thread; a list of a couple of thousand
// sorted whole kept every other worker waiting for it about 20 us.
constexpr int32_t minSplitSize = 512;
constexpr int32_t minParallelSort = 2 * minSplitSize;

// The ranges sorted whole (each in the stage after the level that left it,
// largest first), the ranges a level partitions (one an item), and what each
// of them leaves: its one or two sides, as tasks.
SortTask sortTasks[maxSortTasks];
int32_t sortTaskCount;
SortTask splitTasks[maxSortTasks];
int32_t splitCount;
SortTask splitSides[maxSortTasks][2];
int32_t splitSideCount[maxSortTasks];
// The list's range; the levels the top takes at most, and the level next begun.
int32_t sortFirst, sortLast;
int32_t topLevels, nextLevel;

int32_t rangeSize(const SortRange& r)
{
    return r.hi - r.lo + 1;
}

void runSortRange(const SortRange& r, int32_t pending)
{
    if (r.lo < r.hi) sortDepthListWithStack(r.lo, r.hi, sortStackCapacity - pending);
}

// The one or two sides that partitioning `task` at (i, j) leaves, as tasks;
// returns how many.
int32_t sidesOf(const SortTask& task, int32_t i, int32_t j, SortTask* sides)
{
    const int32_t lo = task.first.lo, hi = task.first.hi, pending = task.firstPending;
    const bool left = lo < j;
    const bool right = i < hi;
    int32_t count = 0;
    if (left && right) {
        if (j < i) {
            // As the sort chooses: the larger range waits on the stack.
            const auto [now, later] = orderSides(lo, hi, i, j);
            sides[count++] = SortTask{now, {1, 0}, pending + 1, 0};
            sides[count++] = SortTask{later, {1, 0}, pending, 0};
        } else {
            sides[count++] = SortTask{{lo, j}, {i, hi}, pending + 1, pending};
        }
    } else if (left) {
        sides[count++] = SortTask{{lo, j}, {1, 0}, pending, 0};
    } else if (right) {
        sides[count++] = SortTask{{i, hi}, {1, 0}, pending, 0};
    }
    return count;
}

// The sides that partitioning split task t at (i, j) leaves, kept in splitSides.
void keepSides(int32_t t, int32_t i, int32_t j)
{
    splitSideCount[t] = sidesOf(splitTasks[t], i, j, splitSides[t]);
}

// Whether the levels go on to partition `task`: a single range, large enough,
// that the sort would push a side of onto its stack.
bool splitsFurther(const SortTask& task)
{
    return task.then.lo > task.then.hi && rangeSize(task.first) >= minSplitSize &&
           task.firstPending + 1 < sortStackCapacity;
}

// A list too short for partitions in blocks has its first partitions made on
// one thread, as one item beside the band cut and the normals, where they
// cost the frame little: the largest range partitioned again and again until
// there are serialWanted. The stages of more levels would each keep the
// workers waiting.
bool serialTop;
int32_t serialWanted;
SortTask serialSides[maxSortTasks];
int32_t serialSideCount;

void splitSerially()
{
    SortTask* tasks = serialSides;
    int32_t count = 0;
    tasks[count++] = splitTasks[0];
    while (count < serialWanted) {
        int32_t largest = -1;
        for (int32_t t = 0; t < count; ++t)
            if (splitsFurther(tasks[t]) && (largest < 0 || rangeSize(tasks[t].first) > rangeSize(tasks[largest].first)))
                largest = t;
        if (largest < 0) break;
        const SortTask task = tasks[largest];
        const auto [i, j] = partitionSortRange(depthList, task.first.lo, task.first.hi);
        SortTask sides[2];
        const int32_t made = sidesOf(task, i, j, sides);
        if (made == 0) {
            tasks[largest] = tasks[--count];
            continue;
        }
        tasks[largest] = sides[0];
        if (made == 2) tasks[count++] = sides[1];
    }
    serialSideCount = count;
}

// One range of a level partitioned on one thread.
void splitJob(int32_t t)
{
    if (serialTop) {
        splitSerially();
        return;
    }
    const SortTask& task = splitTasks[t];
    const auto [i, j] = partitionSortRange(depthList, task.first.lo, task.first.hi);
    keepSides(t, i, j);
}

// A range of a level too large for one thread while the level has fewer
// ranges than workers is partitioned in blocks on all of them, with exactly
// the reference partition's result. That partition's scans stop, from the
// left, at the entries whose key is at most the pivot (its left stops), and
// from the right at those whose key is at least the pivot (its right stops);
// the k-th swap exchanges the k-th left stop with the k-th right stop from the
// right for as long as the first lies before the second (m swaps), since the
// entries between them are untouched until then. Where the scans end after
// that follows from the stops next to the m-th ones alone. So the blocks'
// stops are counted first (beside the ranges partitioned whole), then the
// swaps are cut into chunks and each chunk's first stops found, with where
// the partition ends, and then the chunks make their swaps. No step writes
// what another one reads at the same time.
constexpr int32_t blockEntries = 2048;
constexpr int32_t minBlockedPartition = 8 * blockEntries;
constexpr int32_t maxBlocks = 4096;

struct BlockedRange {
    int32_t task;  // in splitTasks
    int32_t lo, hi, pivot;
    int32_t firstBlock, blocks, blockSize;  // blocks of blockSize entries, the last one shorter
    int32_t firstChunk, chunks;
    int32_t swaps;  // m
};
BlockedRange blockedRanges[maxSortTasks];
int32_t blockedCount, blockTotal, chunkTotal;
// Split tasks partitioned whole in this level, by index.
int32_t wholeTasks[maxSortTasks];
int32_t wholeCount;
// Each block's range and stop counts; each range's counts before each of its
// blocks (left stops) and from each on (right stops), at firstBlock + the
// range's index, one more than its blocks.
int32_t blockRange[maxBlocks];
int32_t blockLeftStops[maxBlocks], blockRightStops[maxBlocks];
int32_t leftBefore[maxBlocks + maxSortTasks], rightFrom[maxBlocks + maxSortTasks];

struct SwapChunk {
    int32_t range;
    int32_t firstSwap, endSwap;  // swaps firstSwap .. endSwap - 1, counted from 1
    int32_t leftAt, rightAt;     // the first swap's left and right stops
};
SwapChunk swapChunks[maxBlocks];

int32_t blockStart(const BlockedRange& r, int32_t b)
{
    const int64_t start = r.lo + static_cast<int64_t>(b) * r.blockSize;
    return start < r.hi + 1 ? static_cast<int32_t>(start) : r.hi + 1;
}

int32_t countsAt(const BlockedRange& r)
{
    return r.firstBlock + static_cast<int32_t>(&r - blockedRanges);
}

// Position of the k-th left stop (k from 1 to the range's left stops).
int32_t leftStop(const BlockedRange& r, int32_t k)
{
    const int32_t* before = leftBefore + countsAt(r);
    int32_t low = 0, high = r.blocks - 1;  // the block holds it: before[b] < k <= before[b + 1]
    while (low < high) {
        const int32_t mid = (low + high + 1) / 2;
        if (before[mid] < k)
            low = mid;
        else
            high = mid - 1;
    }
    int32_t left = k - before[low];
    int32_t p = blockStart(r, low);
    for (;; ++p)
        if (depthList[p].key <= r.pivot && --left == 0) return p;
}

// Position of the k-th right stop from the right.
int32_t rightStop(const BlockedRange& r, int32_t k)
{
    const int32_t* from = rightFrom + countsAt(r);
    int32_t low = 0, high = r.blocks - 1;  // the block holds it: from[b + 1] < k <= from[b]
    while (low < high) {
        const int32_t mid = (low + high + 1) / 2;
        if (from[mid] >= k)
            low = mid;
        else
            high = mid - 1;
    }
    int32_t left = k - from[low + 1];
    int32_t p = blockStart(r, low + 1) - 1;
    for (;; --p)
        if (depthList[p].key >= r.pivot && --left == 0) return p;
}

// Where the reference partition of range r ends, from the stops around its
// last swap.
PartitionEnds blockedEnds(const BlockedRange& r)
{
    const int32_t m = r.swaps;
    if (m == 0) {
        // The first stops are both the pivot's entry, swapped with itself.
        const int32_t at = leftStop(r, 1);
        return PartitionEnds{at + 1, at - 1};
    }
    const int32_t lastLeft = leftStop(r, m), lastRight = rightStop(r, m);
    if (lastRight - lastLeft <= 2) return PartitionEnds{lastLeft + 1, lastRight - 1};
    // The scans go on from there: i stops at the next left stop, or at the
    // entry the m-th swap put at lastRight; j likewise. They meet on one
    // entry (the only one between that is both stops), or pass each other.
    const int32_t* before = leftBefore + countsAt(r);
    const int32_t* from = rightFrom + countsAt(r);
    const int32_t nextLeft = m < before[r.blocks] ? leftStop(r, m + 1) : lastRight;
    const int32_t nextRight = m < from[0] ? rightStop(r, m + 1) : lastLeft;
    const int32_t i = nextLeft < lastRight ? nextLeft : lastRight;
    const int32_t j = nextRight > lastLeft ? nextRight : lastLeft;
    if (i == j) return PartitionEnds{i + 1, j - 1};
    return PartitionEnds{i, j};
}

void countBlockJob(int32_t block)
{
    const BlockedRange& r = blockedRanges[blockRange[block]];
    const int32_t b = block - r.firstBlock;
    const int32_t end = blockStart(r, b + 1);
    int32_t left = 0, right = 0;
    for (int32_t p = blockStart(r, b); p < end; ++p) {
        const int32_t key = depthList[p].key;
        left += key <= r.pivot;
        right += key >= r.pivot;
    }
    blockLeftStops[block] = left;
    blockRightStops[block] = right;
}

// The counts summed, the swaps counted and cut into chunks (on one thread).
void planSwaps(BlockedRange& r)
{
    int32_t* before = leftBefore + countsAt(r);
    int32_t* from = rightFrom + countsAt(r);
    before[0] = 0;
    for (int32_t b = 0; b < r.blocks; ++b) before[b + 1] = before[b] + blockLeftStops[r.firstBlock + b];
    from[r.blocks] = 0;
    for (int32_t b = r.blocks - 1; b >= 0; --b) from[b] = from[b + 1] + blockRightStops[r.firstBlock + b];
    // m is the most, over the places x between entries, of the smaller of the
    // left stops before x and the right stops after it; the first falls and
    // the second grows towards the range's start, so the most lies in the
    // first block at whose end the left stops have caught up.
    int32_t b = 1;
    while (b < r.blocks && before[b] < from[b]) ++b;
    int32_t leftSoFar = before[b - 1], rightOn = from[b - 1];
    int32_t m = leftSoFar < rightOn ? leftSoFar : rightOn;
    const int32_t end = blockStart(r, b);
    for (int32_t p = blockStart(r, b - 1); p < end; ++p) {
        const int32_t key = depthList[p].key;
        leftSoFar += key <= r.pivot;
        rightOn -= key >= r.pivot;
        const int32_t here = leftSoFar < rightOn ? leftSoFar : rightOn;
        if (here > m) m = here;
    }
    r.swaps = m;
    r.firstChunk = chunkTotal;
    r.chunks = m < r.blocks ? m : r.blocks;
    for (int32_t c = 0; c < r.chunks; ++c) {
        SwapChunk& chunk = swapChunks[chunkTotal++];
        chunk.range = static_cast<int32_t>(&r - blockedRanges);
        chunk.firstSwap = 1 + static_cast<int32_t>(static_cast<int64_t>(m) * c / r.chunks);
        chunk.endSwap = 1 + static_cast<int32_t>(static_cast<int64_t>(m) * (c + 1) / r.chunks);
    }
}

void locateChunkJob(int32_t c)
{
    SwapChunk& chunk = swapChunks[c];
    const BlockedRange& r = blockedRanges[chunk.range];
    chunk.leftAt = leftStop(r, chunk.firstSwap);
    chunk.rightAt = rightStop(r, chunk.firstSwap);
}

void blockedEndsJob(int32_t k)
{
    const BlockedRange& r = blockedRanges[k];
    const auto [i, j] = blockedEnds(r);
    keepSides(r.task, i, j);
}

void swapChunkJob(int32_t c)
{
    const SwapChunk& chunk = swapChunks[c];
    const int32_t pivot = blockedRanges[chunk.range].pivot;
    DepthEntry* const list = depthList;
    int32_t p = chunk.leftAt, q = chunk.rightAt;
    for (int32_t k = chunk.firstSwap; k < chunk.endSwap; ++k) {
        while (list[p].key > pivot) ++p;
        while (list[q].key < pivot) --q;
        swapEntries(list[p], list[q]);
        ++p;
        --q;
    }
}

// Which of the level's ranges are partitioned whole and which in blocks.
void planLevel()
{
    wholeCount = blockedCount = blockTotal = chunkTotal = 0;
    const int32_t workers = platformWorkerCount();
    int32_t blocked = 0;
    int64_t blockedEntries = 0;
    for (int32_t t = 0; t < splitCount; ++t) {
        const int32_t size = rangeSize(splitTasks[t].first);
        if (splitCount < workers && size >= minBlockedPartition) {
            ++blocked;
            blockedEntries += size;
        }
    }
    // Blocks of blockEntries, or longer ones when there would be too many.
    int32_t blockSize = blockEntries;
    while (blockedEntries / blockSize + blocked > maxBlocks) blockSize *= 2;
    for (int32_t t = 0; t < splitCount; ++t) {
        const SortTask& task = splitTasks[t];
        const int32_t size = rangeSize(task.first);
        if (!(splitCount < workers && size >= minBlockedPartition)) {
            wholeTasks[wholeCount++] = t;
            continue;
        }
        BlockedRange& r = blockedRanges[blockedCount];
        r.task = t;
        r.lo = task.first.lo;
        r.hi = task.first.hi;
        r.pivot = depthList[(r.lo + r.hi) >> 1].key;
        r.blockSize = blockSize;
        r.blocks = (size + blockSize - 1) / blockSize;
        r.firstBlock = blockTotal;
        for (int32_t b = 0; b < r.blocks; ++b) blockRange[blockTotal++] = blockedCount;
        ++blockedCount;
    }
}

void sortTaskJob(int32_t t)
{
    const SortTask& task = sortTasks[t];
    runSortRange(task.first, task.firstPending);
    runSortRange(task.then, task.thenPending);
}

int64_t taskSize(const SortTask& task)
{
    return rangeSize(task.first) + (task.then.lo <= task.then.hi ? rangeSize(task.then) : 0);
}

// The tasks a stage sorts, sortTasks[newTasks ..]: those its beginning found.
int32_t newTasks;

// Largest first, so that the workers start on them and the small ones fill in.
void orderNewTasks()
{
    for (int32_t t = newTasks + 1; t < sortTaskCount; ++t) {
        const SortTask task = sortTasks[t];
        int32_t k = t;
        for (; k > newTasks && taskSize(sortTasks[k - 1]) < taskSize(task); --k) sortTasks[k] = sortTasks[k - 1];
        sortTasks[k] = task;
    }
}

// The first level: the whole range, when it is long enough to share, else
// one task; the levels are as many as make two ranges a worker.
void beginFirstLevel()
{
    sortTaskCount = splitCount = newTasks = serialSideCount = 0;
    wholeCount = blockedCount = blockTotal = chunkTotal = 0;
    serialTop = false;
    nextLevel = 1;
    if (sortFirst >= sortLast) return;
    const SortTask whole{{sortFirst, sortLast}, {1, 0}, 0, 0};
    if (sortLast - sortFirst < minParallelSort) {
        sortTasks[sortTaskCount++] = whole;
        return;
    }
    const int32_t workers = platformWorkerCount();
    const int32_t wanted = 2 * workers < maxSortTasks / 2 ? 2 * workers : maxSortTasks / 2;
    topLevels = 1;
    while (1 << topLevels < wanted) ++topLevels;
    splitTasks[splitCount++] = whole;
    if (rangeSize(whole.first) < minBlockedPartition) {
        serialTop = true;
        serialWanted = wanted;
        topLevels = 1;
    }
}

// The next level: the sides the one before left, partitioned again or sorted
// whole (in this stage, beside the partitions: they share no entry). After the
// last level every side is sorted whole.
void beginNextLevel()
{
    const bool last = nextLevel >= topLevels;
    ++nextLevel;
    newTasks = sortTaskCount;
    const int32_t parts = splitCount;
    SortTask sides[2 * maxSortTasks / 2];
    int32_t count = 0;
    if (serialTop) {
        for (int32_t k = 0; k < serialSideCount; ++k) sides[count++] = serialSides[k];
        serialSideCount = 0;
    } else {
        for (int32_t t = 0; t < parts; ++t)
            for (int32_t k = 0; k < splitSideCount[t]; ++k) sides[count++] = splitSides[t][k];
    }
    splitCount = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (!last && splitsFurther(sides[k]))
            splitTasks[splitCount++] = sides[k];
        else
            sortTasks[sortTaskCount++] = sides[k];
    }
}

}  // namespace

int32_t sortLevelItems, sortLocateItems, sortSwapItems, sortStageTasks;

void beginSortStages(int32_t first, int32_t last)
{
    sortFirst = first;
    sortLast = last;
    beginFirstLevel();
    planLevel();
    orderNewTasks();
    sortLevelItems = wholeCount + blockTotal + sortTaskCount - newTasks;
}

void beginSortLevel()
{
    beginNextLevel();
    planLevel();
    orderNewTasks();
    sortLevelItems = wholeCount + blockTotal + sortTaskCount - newTasks;
}

void beginSortLocate()
{
    chunkTotal = 0;
    for (int32_t k = 0; k < blockedCount; ++k) planSwaps(blockedRanges[k]);
    sortLocateItems = chunkTotal + blockedCount;
    sortSwapItems = chunkTotal;
}

void sortLevelStage(int32_t item)
{
    if (item < wholeCount)
        splitJob(wholeTasks[item]);
    else if (item < wholeCount + blockTotal)
        countBlockJob(item - wholeCount);
    else
        sortTaskJob(newTasks + item - wholeCount - blockTotal);
}

void sortLocateStage(int32_t item)
{
    if (item < chunkTotal)
        locateChunkJob(item);
    else
        blockedEndsJob(item - chunkTotal);
}

void sortSwapStage(int32_t chunk)
{
    swapChunkJob(chunk);
}

void beginSortTasks()
{
    beginNextLevel();
    orderNewTasks();
    sortStageTasks = sortTaskCount - newTasks;
}

void sortTaskStage(int32_t t)
{
    sortTaskJob(newTasks + t);
}

namespace {

void beginListSort()
{
    beginSortStages(sortFirst, sortLast);
}

// A list sorted alone: its levels, each with the two further steps of its
// blocked partitions, then its tasks.
const WorkerStage listSortStages[] = {
    {sortLevelStage, &sortLevelItems, beginListSort},
    {sortLocateStage, &sortLocateItems, beginSortLocate},
    {sortSwapStage, &sortSwapItems},
    {sortLevelStage, &sortLevelItems, beginSortLevel},
    {sortLocateStage, &sortLocateItems, beginSortLocate},
    {sortSwapStage, &sortSwapItems},
    {sortLevelStage, &sortLevelItems, beginSortLevel},
    {sortLocateStage, &sortLocateItems, beginSortLocate},
    {sortSwapStage, &sortSwapItems},
    {sortLevelStage, &sortLevelItems, beginSortLevel},
    {sortLocateStage, &sortLocateItems, beginSortLocate},
    {sortSwapStage, &sortSwapItems},
    {sortLevelStage, &sortLevelItems, beginSortLevel},
    {sortLocateStage, &sortLocateItems, beginSortLocate},
    {sortSwapStage, &sortSwapItems},
    {sortLevelStage, &sortLevelItems, beginSortLevel},
    {sortLocateStage, &sortLocateItems, beginSortLocate},
    {sortSwapStage, &sortSwapItems},
    {sortLevelStage, &sortLevelItems, beginSortLevel},
    {sortLocateStage, &sortLocateItems, beginSortLocate},
    {sortSwapStage, &sortSwapItems},
    {sortTaskStage, &sortStageTasks, beginSortTasks},
};
constexpr int32_t listSortStageCount = sizeof listSortStages / sizeof listSortStages[0];
static_assert(listSortStageCount == 3 * sortLevelStages + 1);

}  // namespace

void sortDepthList(int32_t first, int32_t last)
{
    if (first < 0) first = 0;
    if (last > static_cast<int32_t>(visibleFaceCount) - 1) last = static_cast<int32_t>(visibleFaceCount) - 1;
    if (!drawingInBands() || last - first < minParallelSort) {
        sortDepthListWithStack(first, last, sortStackCapacity);
        return;
    }
    sortFirst = first;
    sortLast = last;
    platformRunStages(listSortStages, listSortStageCount);
}
