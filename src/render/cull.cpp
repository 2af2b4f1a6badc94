// Culling of the render face list into depthList, and the quicksort that orders
// it far to near.
#include "render/cull.h"

#include "render/render.h"
#include "render/screen.h"
#include "render/target.h"
#include "scene/scene.h"

namespace {

// Opaque one-sided faces go on only when their projected corners wind the
// front-facing way (A > 0); collinear corners (A = 0) are dropped too, and so
// is a face with a non-finite corner, for which A > 0 is false as well.
bool facesViewer(const MeshVertex& c0, const MeshVertex& c1, const MeshVertex& c2)
{
    const double a = (static_cast<double>(c2.screenX) - c0.screenX) * (static_cast<double>(c1.screenY) - c0.screenY) -
                     (static_cast<double>(c1.screenX) - c0.screenX) * (static_cast<double>(c2.screenY) - c0.screenY);
    return a > 0.0;
}

int32_t min3(int32_t a, int32_t b, int32_t c)
{
    const int32_t m = a < b ? a : b;
    return m < c ? m : c;
}

int32_t max3(int32_t a, int32_t b, int32_t c)
{
    const int32_t m = a > b ? a : b;
    return m > c ? m : c;
}

// Tested in this order; a face whose smallest x equals the width still passes.
bool offScreen(const MeshVertex& c0, const MeshVertex& c1, const MeshVertex& c2)
{
    return max3(c0.screenXi, c1.screenXi, c2.screenXi) < 0 ||
           min3(c0.screenXi, c1.screenXi, c2.screenXi) > screenMode.width ||
           max3(c0.screenYi, c1.screenYi, c2.screenYi) < 0 ||
           min3(c0.screenYi, c1.screenYi, c2.screenYi) > screenMode.height;
}

// Sum of the three integer depths in 32-bit arithmetic, wrapping as the
// processor's addition does rather than overflowing.
int32_t depthKey(const MeshVertex& c0, const MeshVertex& c1, const MeshVertex& c2)
{
    return static_cast<int32_t>(static_cast<uint32_t>(c0.depth) + static_cast<uint32_t>(c1.depth) +
                                static_cast<uint32_t>(c2.depth));
}

}  // namespace

void cullFaces()
{
    visibleFaceCount = 0;
    if (!renderFaces || !depthList) return;
    // depthList has room for totalFaces entries.
    const uint32_t count = renderFaceCount < totalFaces ? renderFaceCount : totalFaces;
    for (uint32_t i = 0; i < count; ++i) {
        RenderFace& face = renderFaces[i];
        if (!face.drawn) continue;
        MeshVertex& c0 = *face.corner0;
        MeshVertex& c1 = *face.corner1;
        MeshVertex& c2 = *face.corner2;
        if (c0.behindNear && c1.behindNear && c2.behindNear) continue;
        // A face crossing the near limit skips the facing and bounds tests: it is
        // clipped first, and the fillers drop what is off screen or turned away.
        face.crossesNear = 1;
        if (!c0.behindNear && !c1.behindNear && !c2.behindNear) {
            face.crossesNear = 0;
            if (!face.transparency && !twoSided && !facesViewer(c0, c1, c2)) continue;
            if (offScreen(c0, c1, c2)) continue;
        }
        if (face.shading != shadeFlatColour && face.shading != shadeTexture)
            c0.needsNormal = c1.needsNormal = c2.needsNormal = 1;
        DepthEntry& entry = depthList[visibleFaceCount++];
        entry.face = &face;
        entry.key = depthKey(c0, c1, c2);
    }
}

namespace {

struct SortRange {
    int32_t lo, hi;
};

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

}  // namespace

void sortDepthListWithStack(int32_t first, int32_t last, int32_t capacity)
{
    if (capacity < 1) capacity = 1;
    if (capacity > sortStackCapacity) capacity = sortStackCapacity;
    if (first < 0) first = 0;
    if (last > static_cast<int32_t>(visibleFaceCount) - 1) last = static_cast<int32_t>(visibleFaceCount) - 1;
    if (first >= last) return;

    SortRange stack[sortStackCapacity];
    int32_t pending = 0;
    int32_t lo = first, hi = last;
    for (;;) {
        // Partition around the middle entry's key; the scan loop stops as soon as
        // i is no longer below j, so the two ranges may share entry i == j.
        const int32_t pivot = depthList[(lo + hi) >> 1].key;
        int32_t i = lo, j = hi;
        do {
            while (depthList[i].key > pivot) ++i;
            while (depthList[j].key < pivot) --j;
            if (i <= j) {
                swapEntries(depthList[i], depthList[j]);
                ++i;
                --j;
            }
        } while (i < j);

        const bool left = lo < j;
        const bool right = i < hi;
        if (left && right) {
            // One range is sorted now, the other waits on the stack. Ranges that
            // share an entry must go left first, exactly as the recursion does;
            // disjoint ones may go in either order, and the larger one waits.
            SortRange now{lo, j}, later{i, hi};
            if (j < i && j - lo > hi - i) {
                now = SortRange{i, hi};
                later = SortRange{lo, j};
            }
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

void sortDepthList(int32_t first, int32_t last)
{
    sortDepthListWithStack(first, last, sortStackCapacity);
}
