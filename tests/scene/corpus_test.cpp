// Every real scene loads with sound records and the statistics in corpus_stats.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scene_files.h"
#include "support/files.h"
#include "support/shared_scenes.h"

namespace fs = std::filesystem;

namespace {

// One row of the table; the vertex and face numbers are totals over the whole scene.
struct SceneStats {
    int objects, materials, cameras;
    uint32_t faces, vertices;
};

// Reads the expected numbers, keyed by scene name. If the file cannot be opened the loop does not
// run and the table stays empty, so every scene then fails for want of a row.
std::map<std::string, SceneStats> readStatsTable()
{
    std::map<std::string, SceneStats> table;
    std::ifstream in(VORANTIX_SOURCE_DIR "/tests/scene/corpus_stats.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        SceneStats s;
        // Fields are split at white space, so a scene name cannot contain a space.
        fields >> name >> s.objects >> s.materials >> s.cameras >> s.faces >> s.vertices;
        table[name] = s;
    }
    return table;
}

}  // namespace

TEST(Corpus, EveryRealSceneMatchesItsStatistics)
{
    std::map<std::string, SceneStats> table = readStatsTable();
    std::map<std::string, fs::path> scenes;
    // The map sorts the scenes by name, so they are checked in the same order on each run.
    for (const RealScene& scene : realScenes()) scenes[scene.name] = scene.path;
    const bool shared = haveSharedScenes();
    ASSERT_GE(scenes.size(), shared ? 16u : 1u);
    // Looks for rows without a file. Rows whose name begins with scenes/ are passed over when the
    // shared scenes are absent; rfind from position 0 tests for just that prefix.
    for (const auto& [name, stats] : table)
        if (shared || name.rfind("scenes/", 0) != 0) {
            EXPECT_TRUE(scenes.count(name)) << "no file for the row " << name;
        }

    for (const auto& [name, path] : scenes) {
        // The load leaves its counts and tables in shared state, so each scene is compared before
        // the next one is loaded.
        Loaded loaded = loadCaptured(readFileBytes(path));
        ASSERT_TRUE(loaded.isScene) << name;
        std::ostringstream actual;
        // Written in the column order of the table, so a failure message can be set beside a row
        // directly.
        actual << name << " " << objectCount << " " << materialCount << " " << cameraCount << " " << totalFaces << " "
               << totalVertices;
        auto row = table.find(name);
        if (row == table.end()) {
            // Records the failure and goes on to the next scene, so one run lists all the missing
            // rows.
            ADD_FAILURE() << "no row for " << name << "; read as: " << actual.str();
            continue;
        }
        const SceneStats& want = row->second;
        EXPECT_EQ(objectCount, want.objects) << actual.str();
        EXPECT_EQ(materialCount, want.materials) << actual.str();
        EXPECT_EQ(cameraCount, want.cameras) << actual.str();
        EXPECT_EQ(totalFaces, want.faces) << actual.str();
        EXPECT_EQ(totalVertices, want.vertices) << actual.str();

        // Vertex indices must lie within their own mesh. A material index may be -1 but no lower,
        // and with no materials -1 is the only value that passes. The first bad index ends the
        // test.
        for (int i = 0; i < objectCount; ++i) {
            const MeshObject& o = *objects[i];
            for (uint32_t f = 0; f < o.faceCount; ++f) {
                ASSERT_LT(o.faces[f].vertA, o.vertexCount) << name;
                ASSERT_LT(o.faces[f].vertB, o.vertexCount) << name;
                ASSERT_LT(o.faces[f].vertC, o.vertexCount) << name;
                ASSERT_GE(o.faceMaterials[f], -1) << name;
                ASSERT_LT(o.faceMaterials[f], materialCount) << name;
            }
        }
    }
    // Comes last so that the scenes at hand are checked even without the shared ones; the next
    // test needs a shared file and therefore skips at once.
    SKIP_WITHOUT_SHARED_SCENES();
}

// One real scene's messages in full: a texture, lights and cameras taking slot 1 in turn.
TEST(Corpus, MessagesOfARealScene)
{
    SKIP_WITHOUT_SHARED_SCENES();
    Loaded loaded = loadCaptured(readFileBytes(fs::path(sharedScenesFolder()) / "jml-raid-2.3ds"));
    EXPECT_EQ(loaded.printed, "    Reading Material block: 01 - Default\n"
                              "        which uses TEXT2.JPG file\n"
                              "Reading Object Block(0) Cone01\n"
                              "Reading Object Block(1) Omni01\n"
                              "Reading Object Block(1) Camera01\n"
                              "Reading Object Block(1) Omni02\n"
                              "Reading Object Block(1) Camera02\n"
                              "Reading Object Block(1) Camera03\n"
                              "Reading Object Block(1) Camera04\n");
    // The cameras have a table of their own in file order, so the fourth is at index 3, although
    // the messages give each of them object slot 1.
    ASSERT_EQ(cameraCount, 4);
    EXPECT_STREQ(cameras[3].name, "Camera04");
    EXPECT_STREQ(objects[0]->name, "Cone01");
}
