// Real scenes damaged the way old disks and broken transfers damage them: cut short at
// many points, and with chunk headers overwritten. Every variant must load, draw a frame
// and release with no fault and leave a consistent scene; where the damage only ends
// levels early (a cut, a zero or too-short length), the level-ending rules leave a part
// of the intact scene, so no count may exceed the intact file's (but see expectWithin).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/chunks.h"
#include "support/chunk_builder.h"
#include "support/files.h"
#include "support/fuzz_entries.h"
#include "support/shared_scenes.h"

namespace {

Bytes readScene(const std::string& name)
{
    return readFileBytes(std::filesystem::path(sharedScenesFolder()) / name);
}

// A light or camera Object Block whose chunk is cut or ends its level before the light's
// position is read stays in the object table as an empty mesh (as a light's block always does),
// so one damage may leave one object more than the intact file; nothing else may grow.
void expectWithin(const SceneRunResult& part, const SceneRunResult& whole)
{
    EXPECT_LE(part.objects, whole.objects + 1);
    EXPECT_LE(part.materials, whole.materials);
    EXPECT_LE(part.cameras, whole.cameras);
    EXPECT_LE(part.nodes, whole.nodes);
    EXPECT_LE(part.faces, whole.faces);
    EXPECT_LE(part.vertices, whole.vertices);
}

uint32_t lengthAt(const Bytes& file, size_t offset)
{
    return uint32_t(file[offset + 2]) | uint32_t(file[offset + 3]) << 8 | uint32_t(file[offset + 4]) << 16 |
           uint32_t(file[offset + 5]) << 24;
}

// Offsets of the chunk headers of the pure containers and their children, found by
// walking the intact file with the chunk table (leaf contents are not entered).
void collectHeaders(const Bytes& file, size_t begin, size_t end, int depth, std::vector<size_t>& headers)
{
    size_t pos = begin;
    while (depth < 16 && pos + 6 <= end && pos + 6 <= file.size()) {
        uint16_t id = uint16_t(file[pos] | file[pos + 1] << 8);
        uint32_t length = lengthAt(file, pos);
        if (length < 6) return;
        headers.push_back(pos);
        int row = findChunk(id);
        if (row >= 0 && !chunkTable[row].handler) collectHeaders(file, pos + 6, pos + length, depth + 1, headers);
        pos += length;
    }
}

struct DamagedScene {
    const char* name;
    size_t cutStep;     // cut after every cutStep-th byte
    size_t headerStep;  // damage every headerStep-th header
};

// A large mesh-only scene and a smaller one with keyframer data.
const DamagedScene damagedScenes[] = {
    {"jml_d4r-end.3ds", 997, 7},
    {"jml_d4r-white.3ds", 97, 1},
};

}  // namespace

TEST(DamagedScene, CutShortAnywhereLeavesPartOfTheScene)
{
    SKIP_WITHOUT_SHARED_SCENES();
    for (const DamagedScene& scene : damagedScenes) {
        Bytes file = readScene(scene.name);
        ASSERT_GT(file.size(), 1000u) << scene.name;
        SceneRunResult whole = runSceneInput(file.data(), file.size());
        ASSERT_TRUE(whole.loaded && whole.consistent) << scene.name;
        for (size_t cut = 2; cut < file.size(); cut += scene.cutStep) {
            SCOPED_TRACE(std::string(scene.name) + " cut at " + std::to_string(cut));
            SceneRunResult part = runSceneInput(file.data(), cut);
            ASSERT_TRUE(part.loaded);
            EXPECT_TRUE(part.consistent);
            expectWithin(part, whole);
        }
    }
}

TEST(DamagedScene, OverwrittenChunkHeaders)
{
    SKIP_WITHOUT_SHARED_SCENES();
    for (const DamagedScene& scene : damagedScenes) {
        const Bytes file = readScene(scene.name);
        SceneRunResult whole = runSceneInput(file.data(), file.size());
        std::vector<size_t> headers;
        collectHeaders(file, 0, file.size(), 0, headers);
        ASSERT_GT(headers.size(), 20u) << scene.name;
        for (size_t h = 1; h < headers.size(); h += scene.headerStep) {
            const size_t at = headers[h];
            // Lengths that end the level where the header stands: the rest of the scene
            // is read as the level-ending rules say, so nothing is added.
            for (uint32_t length : {0u, 1u, 5u}) {
                SCOPED_TRACE(std::string(scene.name) + " header at " + std::to_string(at) + " length " +
                             std::to_string(length));
                Bytes damaged = file;
                setLe32(damaged, at + 2, length);
                SceneRunResult result = runSceneInput(damaged.data(), damaged.size());
                EXPECT_TRUE(result.consistent);
                expectWithin(result, whole);
            }
            // Lengths reaching past the file or into a neighbour, and a changed id: the
            // scene may be read differently, but never inconsistently.
            uint32_t original = lengthAt(file, at);
            for (uint32_t length : {0xFFFFFFFFu, 0x7FFFFFFFu, original + 6, original - 1}) {
                SCOPED_TRACE(std::string(scene.name) + " header at " + std::to_string(at) + " length " +
                             std::to_string(length));
                Bytes damaged = file;
                setLe32(damaged, at + 2, length);
                EXPECT_TRUE(runSceneInput(damaged.data(), damaged.size()).consistent);
            }
            for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80)}) {
                SCOPED_TRACE(std::string(scene.name) + " header at " + std::to_string(at) + " id flipped by " +
                             std::to_string(flip));
                Bytes damaged = file;
                damaged[at + 1] ^= flip;
                EXPECT_TRUE(runSceneInput(damaged.data(), damaged.size()).consistent);
            }
        }
    }
}
