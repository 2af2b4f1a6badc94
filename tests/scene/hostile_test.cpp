// Scenes built to make the reader work or allocate far more than their size: counts and
// lengths that claim millions, and chunk ends that would have the walk go over the same
// bytes again and again. Each must be read in time that follows the bytes really there:
// in the sanitizer build each takes milliseconds, and the limit, 20 s, is far from that
// and far below the minutes that walking the claims would take.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "scene/reader.h"
#include "scene/scene.h"
#include "support/chunk_builder.h"
#include "support/fuzz_entries.h"

namespace {

constexpr double secondsLimit = 20.0;

double secondsToRun(const Bytes& file, SceneRunResult& result)
{
    auto start = std::chrono::steady_clock::now();
    result = runSceneInput(file.data(), file.size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Bytes repeat(const Bytes& unit, size_t times)
{
    Bytes out;
    out.reserve(unit.size() * times);
    for (size_t i = 0; i < times; i++) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

Bytes mainChunk(uint32_t length, const Bytes& contents)
{
    return cat({u16(0x4D4D), u32(length), contents});
}

// One mesh whose lists claim the most a 16-bit count can say but hold `held` entries.
// A face list's count is cut to its whole chunk, so the Face material chunk inside it
// is read as one more face (whose corners are out of range, so it is dropped).
Bytes greedyMesh(size_t held, bool withFaceMaterial)
{
    Bytes vertices = repeat(f32s({1, 2, 3}), held);
    Bytes faces = repeat(u16s({0, 1, 2, 0}), held);
    Bytes mapping = repeat(f32s({0.5f, 0.5f}), held);
    Bytes faceMaterial = withFaceMaterial ? chunk(0x4130, {cstr("none"), u16(0xFFFF)}) : Bytes{};
    return chunk(0x3D3D,
                 {chunk(0x4000, {cstr("greedy"), chunk(0x4100, {chunk(0x4110, {u16(0xFFFF), vertices}),
                                                                chunk(0x4140, {u16(0xFFFF), mapping}),
                                                                chunk(0x4120, {u16(0xFFFF), faces, faceMaterial})})})});
}

}  // namespace

TEST(HostileScene, CountsAreCutToTheEntriesTheFileHolds)
{
    // The vertex list claims 4 GiB and 65535 vertices; the file ends after three of them.
    Bytes cut = mainChunk(
        0xFFFFFFFF,
        chunk(0x3D3D,
              {chunk(0x4000, {cstr("cut"),
                              chunk(0x4100, {chunkWithLength(0x4110, 0xFFFFFFFF,
                                                             {u16(0xFFFF), f32s({0, 0, 0, 1, 0, 0, 0, 1, 0})})})})}));
    SceneRunResult result;
    EXPECT_LT(secondsToRun(cut, result), secondsLimit);
    EXPECT_TRUE(result.consistent);
    EXPECT_EQ(result.objects, 1);
    EXPECT_EQ(result.vertices, 3u);
    EXPECT_EQ(result.faces, 0u);

    // Every list is cut to what its chunk holds before it is allocated.
    Bytes greedy = chunk(0x4D4D, {greedyMesh(5, true)});
    EXPECT_LT(secondsToRun(greedy, result), secondsLimit);
    EXPECT_TRUE(result.consistent);
    EXPECT_EQ(result.vertices, 5u);
    EXPECT_EQ(result.faces, 5u);
}

TEST(HostileScene, ReadTimeFollowsTheFileNotItsClaims)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    // A container holding a container that ends exactly at the end of the file: every
    // unit's inner walk covers all the units after it without a failed read, and the walk
    // then comes back to the unit's own end, so an unchecked walk goes over the rest of
    // the file again for every unit at every level of nesting. The walk's budget stops it
    // after 64 passes' worth of bytes.
    const size_t overlapUnits = 40000;
    const size_t overlapEnd = 6 + 12 * overlapUnits;
    Bytes overlap;
    for (size_t k = 0; k < overlapUnits; k++) {
        Bytes unit = cat({u16(0x3D3D), u32(12), u16(0x3D3D), u32(uint32_t(overlapEnd - (6 + 12 * k + 6)))});
        overlap.insert(overlap.end(), unit.begin(), unit.end());
    }
    // Containers nested far deeper than any scene, each claiming the whole file.
    Bytes deep = repeat(cat({u16(0x3D3D), u32(0xFFFFFFFF)}), 100000);
    // Key counts claiming four thousand million: the first track's keys are cut to the
    // rest of the file, the next ones to their own chunks.
    Bytes keys = repeat(chunk(0xB002, {chunk(0xB010, {cstr("greedy"), u16s({0, 0, 0xFFFF})}),
                                       chunkWithLength(0xB020, 0xFFFFFF, {u16s({0, 0, 0, 0, 0}), u32(0xFFFFFFFF)})}),
                        5000);
    // Names with no end: one long run of non-zero bytes after many name chunks.
    Bytes names =
        cat({repeat(chunk(0xAFFF, {chunk(0xA000, {cstr("m")})}), 20000),
             chunkWithLength(0xAFFF, 0x7FFFFFFF, {chunkWithLength(0xA000, 0x7FFFFFFF, {Bytes(400000, 'x')})})});
    const Case cases[] = {
        {"overlapping chunk ends", mainChunk(uint32_t(overlapEnd), overlap)},
        {"deep nesting", mainChunk(0xFFFFFFFF, deep)},
        {"greedy lists", mainChunk(0xFFFFFFFF, repeat(greedyMesh(2, false), 4000))},
        {"greedy key tracks", mainChunk(0xFFFFFFFF, chunk(0xB000, {keys}))},
        {"endless names", mainChunk(0xFFFFFFFF, names)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneRunResult result;
        double seconds = secondsToRun(c.file, result);
        EXPECT_LT(seconds, secondsLimit) << c.file.size() << " bytes";
        EXPECT_TRUE(result.loaded);
        EXPECT_TRUE(result.consistent);
    }
}
