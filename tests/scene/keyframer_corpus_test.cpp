// The keyframer on real scenes: node counts and frame ranges per file, and the vector
// tracks evaluated at their own keys.
//
// fels.3ds holds no keyframer chunk, so its frame range stays 0 to 0. No file of the
// corpus drives one mesh from two nodes, so none makes an instance copy and the object
// and face totals are the mesh reader's alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "math/tracks.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "support/files.h"
#include "support/shared_scenes.h"

namespace {

const std::string sharedScenes = VORANTIX_SHARED_DIR "/scenes/";
const std::string assimpScenes = "/usr/share/assimp/models/3DS/";

struct SceneFigures {
    std::string path;
    int32_t nodes;
    int16_t start, end;
};

const SceneFigures corpus[] = {
    {sharedScenes + "jml-final-solutions-3.3ds", 28, 0, 30},
    {sharedScenes + "jml-final-solutions-5.3ds", 4, 0, 30},
    {sharedScenes + "jml-full_flower-day1.3ds", 25, 0, 100},
    {sharedScenes + "jml-full_flower-kaari.3ds", 11, 0, 200},
    {sharedScenes + "jml-full_flower-sun.3ds", 28, 0, 100},
    {sharedScenes + "jml-raid-2.3ds", 11, 0, 20},
    {sharedScenes + "jml-raid-sotilas2.3ds", 9, 0, 50},
    {sharedScenes + "jml_d4r-blox.3ds", 16, 0, 64},
    {sharedScenes + "jml_d4r-cheese.3ds", 17, 0, 64},
    {sharedScenes + "jml_d4r-dnbscene5.3ds", 14, 0, 8},
    {sharedScenes + "jml_d4r-end.3ds", 14, 0, 16},
    {sharedScenes + "jml_d4r-red.3ds", 9, 0, 64},
    {sharedScenes + "jml_d4r-shot1.3ds", 31, 0, 64},
    {sharedScenes + "jml_d4r-tree23.3ds", 34, 0, 8},
    {sharedScenes + "jml_d4r-trooper3.3ds", 16, 0, 16},
    {sharedScenes + "jml_d4r-white.3ds", 11, 0, 64},
    {assimpScenes + "CameraRollAnim.3ds", 3, 0, 300},
    {assimpScenes + "CameraRollAnimWithChildObject.3ds", 4, 0, 300},
    {assimpScenes + "TargetCameraAnim.3ds", 3, 0, 300},
    {assimpScenes + "fels.3ds", 0, 0, 0},
    {assimpScenes + "test1.3ds", 9, 0, 100},
    {assimpScenes + "RotatingCube.3DS", 1, 0, 300},
    {assimpScenes + "cube_with_diffuse_texture.3DS", 1, 0, 100},
    {assimpScenes + "cube_with_specular_texture.3DS", 1, 0, 100},
    {assimpScenes + "cubes_with_alpha.3DS", 5, 0, 2},
};

bool loadQuietly(const std::vector<uint8_t>& data)
{
    testing::internal::CaptureStdout();
    bool loaded = loadSceneFromMemory(data.data(), data.size());
    testing::internal::GetCapturedStdout();
    return loaded;
}

TEST(KeyframerCorpus, FiguresPerScene)
{
    for (const SceneFigures& s : corpus) {
        if (!haveSharedScenes() && s.path.rfind(sharedScenes, 0) == 0) continue;
        SCOPED_TRACE(s.path);
        std::vector<uint8_t> data = readFileBytes(s.path);
        ASSERT_FALSE(data.empty());
        ASSERT_TRUE(loadQuietly(data));
        EXPECT_EQ(nodeCount, s.nodes);
        EXPECT_EQ(startFrame, s.start);
        EXPECT_EQ(endFrame, s.end);
        for (int32_t n = 0; n < nodeCount; ++n)
            EXPECT_TRUE(nodes[n].parent == -1 || (nodes[n].parent >= 0 && nodes[n].parent < tableCeiling));
        releaseScene();
    }
    SKIP_WITHOUT_SHARED_SCENES();
}

// Keys in strictly increasing frame order from frame 0 on, so that each key's own frame
// finds that key as the start of its interval.
bool ordered(const KeyTrack& track)
{
    for (int i = 0; i < track.keyCount; ++i)
        if (track.first[i].frame < 0 || (i > 0 && track.first[i].frame <= track.first[i - 1].frame)) return false;
    return true;
}

// A non-looping position, target or scale track evaluated at a key's own frame gives that
// key's value: the spline passes through its keys.
TEST(KeyframerCorpus, VectorTracksPassThroughTheirKeys)
{
    SKIP_WITHOUT_SHARED_SCENES();
    int checked = 0;
    for (const SceneFigures& s : corpus) {
        if (s.path.rfind(sharedScenes, 0) != 0) continue;
        SCOPED_TRACE(s.path);
        ASSERT_TRUE(loadQuietly(readFileBytes(s.path)));
        for (int32_t n = 0; n < nodeCount; ++n) {
            for (const KeyTrack* track : {&positionTracks[n], &targetTracks[n], &scaleTracks[n]}) {
                if (track->loop || track->keyCount == 0 || !ordered(*track)) continue;
                for (int i = 0; i < track->keyCount; ++i) {
                    const TrackKey& key = track->first[i];
                    Vec3d v;
                    track_eval_vector(track, float(key.frame), v);
                    SCOPED_TRACE(testing::Message() << "node " << n << " key " << i);
                    EXPECT_NEAR(v.x, key.vector.x, 1e-6 * (1 + std::fabs(key.vector.x)));
                    EXPECT_NEAR(v.y, key.vector.y, 1e-6 * (1 + std::fabs(key.vector.y)));
                    EXPECT_NEAR(v.z, key.vector.z, 1e-6 * (1 + std::fabs(key.vector.z)));
                    ++checked;
                }
            }
        }
        releaseScene();
    }
    // The corpus has animated nodes: the property was exercised, not skipped.
    EXPECT_GT(checked, 0);
}

}  // namespace
