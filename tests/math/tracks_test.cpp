#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "math/tracks.h"
#include "scene/scene.h"
#include "support/scene_tables.h"

namespace {

// A track and its keys, built the way the scene reader builds them: one array
// of exactly the key count (so an over-read shows under AddressSanitizer), keys
// linked in array order with track_append_key. Not copyable: the track points
// into the array.
struct TestTrack {
    std::vector<TrackKey> keys;
    KeyTrack track{};
    TestTrack() = default;
    TestTrack(const TestTrack&) = delete;
    TestTrack& operator=(const TestTrack&) = delete;
};

struct VKey {
    int16_t frame;
    double x, y = 0, z = 0;
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

void setSpline(TrackKey& key, float tension, float continuity, float bias, float easeTo, float easeFrom)
{
    key.tension = tension;
    key.continuity = continuity;
    key.bias = bias;
    key.easeTo = easeTo;
    key.easeFrom = easeFrom;
}

// Position-style keys: value (0, x, y, z), vector (x, y, z). With y = z = 0 the
// same keys are a field-of-view/roll track: value (0, v, 0, 0), scalar v.
void buildVector(TestTrack& t, const std::vector<VKey>& wanted, uint16_t loop = 0)
{
    t.keys.assign(wanted.size(), TrackKey{});
    t.track = KeyTrack{};
    t.track.loop = loop;
    size_t i = 0;
    for (const VKey& k : wanted) {
        TrackKey& key = t.keys[i++];
        setSpline(key, k.tension, k.continuity, k.bias, k.easeTo, k.easeFrom);
        key.vector = Vec3d{k.x, k.y, k.z};
        key.value[0] = 0;
        key.value[1] = float(k.x);
        key.value[2] = float(k.y);
        key.value[3] = float(k.z);
        key.scalar = float(k.x);
        track_append_key(&t.track, &key, k.frame);
    }
    track_setup_tangents(t.track);
}

struct RKey {
    int16_t frame;
    float angle, ax, ay, az;  // as read from the file: radians, file axes
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

void buildRotation(TestTrack& t, const std::vector<RKey>& wanted, uint16_t loop = 0)
{
    t.keys.assign(wanted.size(), TrackKey{});
    t.track = KeyTrack{};
    t.track.loop = loop;
    int32_t running = 0;
    Quat orientation;
    quat_identity(orientation);
    size_t i = 0;
    for (const RKey& k : wanted) {
        TrackKey& key = t.keys[i++];
        setSpline(key, k.tension, k.continuity, k.bias, k.easeTo, k.easeFrom);
        rotation_key_accumulate(key, k.angle, k.ax, k.ay, k.az, running, orientation);
        track_append_key(&t.track, &key, k.frame);
    }
    track_setup_rotation(t.track);
}

void buildHide(TestTrack& t, std::initializer_list<int16_t> frames)
{
    t.keys.assign(frames.size(), TrackKey{});
    t.track = KeyTrack{};
    size_t i = 0;
    for (int16_t f : frames) {
        TrackKey& key = t.keys[i++];
        track_append_key(&t.track, &key, f);
    }
}

Vec3d evalVector(const TestTrack& t, float frame)
{
    Vec3d out{-1, -1, -1};
    track_eval_vector(&t.track, frame, out);
    return out;
}

float evalScalar(const TestTrack& t, float frame)
{
    float out = -1;
    track_eval_scalar(&t.track, frame, out);
    return out;
}

Quat evalRotation(const TestTrack& t, float frame)
{
    Quat out{-9, -9, -9, -9};
    track_eval_rotation(&t.track, frame, out);
    return out;
}

void expectQuatNear(const Quat& got, const Quat& want, float tol, const char* what)
{
    EXPECT_NEAR(got.w, want.w, tol) << what;
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

bool finite(const Vec3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

TEST(TrackAppendKey, LinksKeysInOrderAndKeepsTheHead)
{
    TrackKey keys[3]{};
    KeyTrack track{};
    track_append_key(&track, &keys[0], 5);
    track_append_key(&track, &keys[1], 12);
    track_append_key(&track, &keys[2], -3);
    EXPECT_EQ(track.keyCount, 3);
    EXPECT_EQ(track.first, &keys[0]);
    EXPECT_EQ(track.last, &keys[2]);
    EXPECT_EQ(track.lastFrame, -3);
    EXPECT_EQ(keys[0].prev, nullptr);
    EXPECT_EQ(keys[0].next, &keys[1]);
    EXPECT_EQ(keys[1].prev, &keys[0]);
    EXPECT_EQ(keys[1].next, &keys[2]);
    EXPECT_EQ(keys[2].prev, &keys[1]);
    EXPECT_EQ(keys[2].next, nullptr);
    EXPECT_EQ(keys[1].frame, 12);

    // A missing track or key changes nothing.
    track_append_key(nullptr, &keys[0], 99);
    track_append_key(&track, nullptr, 99);
    EXPECT_EQ(keys[0].frame, 5);
    EXPECT_EQ(track.keyCount, 3);
    EXPECT_EQ(track.lastFrame, -3);
}

TEST(TrackTangents, TwoKeys)
{
    struct Case {
        const char* name;
        float tension0, tension1;
        float wantOut0, wantIn1;
    };
    const Case cases[] = {
        {"plain", 0, 0, 10, 10},
        {"tension scales each key's own tangent", 0.5f, 1, 5, 0},
    };
    for (const Case& c : cases) {
        for (uint16_t loop : {uint16_t(0), uint16_t(1)}) {
            TestTrack t;
            buildVector(t, {{.frame = 0, .x = 0, .tension = c.tension0}, {.frame = 10, .x = 10, .tension = c.tension1}},
                        loop);
            EXPECT_EQ(t.keys[0].tangentOut[1], c.wantOut0) << c.name << " loop " << loop;
            EXPECT_EQ(t.keys[1].tangentIn[1], c.wantIn1) << c.name << " loop " << loop;
            EXPECT_EQ(t.keys[0].tangentOut[0], 0.0f) << c.name;
        }
    }
}

TEST(TrackTangents, InteriorKeyWeights)
{
    // Keys 0, 10, 30 on a straight line (slope 1): the middle key's tangents are
    // scaled to the frame gap on each side.
    struct Case {
        const char* name;
        float tension, continuity, bias;
        float wantIn, wantOut;
    };
    const Case cases[] = {
        {"uneven gaps", 0, 0, 0, 10, 20},
        {"continuity 1 swaps the sides", 0, 1, 0, 20, 10},
        {"bias 1 follows the incoming side", 0, 0, 1, 20.0f / 3, 40.0f / 3},
        {"tension 1 flattens", 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestTrack t;
        buildVector(t, {{.frame = 0, .x = 0},
                        {.frame = 10, .x = 10, .tension = c.tension, .continuity = c.continuity, .bias = c.bias},
                        {.frame = 30, .x = 30}});
        EXPECT_FLOAT_EQ(t.keys[1].tangentIn[1], c.wantIn) << c.name;
        EXPECT_FLOAT_EQ(t.keys[1].tangentOut[1], c.wantOut) << c.name;
    }
}

TEST(TrackTangents, EndKeysOpenOrLooping)
{
    // Values 0, 10, 0 at frames 0, 10, 20. Open ends extrapolate the curve; a
    // looping track sees the key before the last and the second key across the
    // seam, which here are level with both ends.
    struct Case {
        uint16_t loop;
        float firstIn, firstOut, lastIn, lastOut;
    };
    const Case cases[] = {
        {0, -7, 15, -15, -7},  // -7: the sentinel, open ends leave these alone
        {1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestTrack t;
        t.keys.assign(3, TrackKey{});
        for (TrackKey& k : t.keys)
            for (int j = 0; j < 4; ++j) k.tangentIn[j] = k.tangentOut[j] = -7;
        t.track.loop = c.loop;
        const float values[3] = {0, 10, 0};
        for (int i = 0; i < 3; ++i) {
            t.keys[i].value[0] = 0;
            t.keys[i].value[1] = values[i];
            t.keys[i].value[2] = t.keys[i].value[3] = 0;
            track_append_key(&t.track, &t.keys[i], int16_t(10 * i));
        }
        track_setup_tangents(t.track);
        EXPECT_FLOAT_EQ(t.keys[0].tangentIn[1], c.firstIn) << "loop " << c.loop;
        EXPECT_FLOAT_EQ(t.keys[0].tangentOut[1], c.firstOut) << "loop " << c.loop;
        EXPECT_FLOAT_EQ(t.keys[2].tangentIn[1], c.lastIn) << "loop " << c.loop;
        EXPECT_FLOAT_EQ(t.keys[2].tangentOut[1], c.lastOut) << "loop " << c.loop;
    }
}

TEST(SplineEase, Table)
{
    struct Case {
        float u, a, b, want;
    };
    const Case cases[] = {
        {0.5f, 0, 0, 0.5f},           // no ease: u itself
        {0.37f, 0.3f, -0.3f, 0.37f},  // eases summing to zero: u itself
        {0.5f, 1, 0, 0.25f},          // full ease away from the earlier key
        {0.25f, 0.5f, 0.5f, 0.125f},
        {0.5f, 0.25f, 0.25f, 0.5f},  // linear middle part
        {0.5f, 1, 1, 0.5f},          // a sum above 1 is scaled down to 1
        {0.75f, 1, 1, 0.875f},
        // Outside [0, 1) a zero ease takes the linear part, never a division by zero.
        {-0.5f, 0, 0.5f, -2.0f / 3},
        {1.0f, 0.5f, 0, 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(spline_ease(c.u, c.a, c.b), c.want) << c.u << " " << c.a << " " << c.b;
}

TEST(TrackEvalVector, TwoKeysInterpolateAndHoldTheEnd)
{
    TestTrack t;
    buildVector(t, {{.frame = 0, .x = 0, .y = 0, .z = 0}, {.frame = 10, .x = 10, .y = 20, .z = -30}});
    struct Case {
        float frame;
        Vec3d want;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},         {5, {5, 10, -15}},
        {10, {10, 20, -30}},    {12, {10, 20, -30}},  // not looping: the last key from its frame on
        {30000, {10, 20, -30}},
    };
    for (const Case& c : cases) {
        const Vec3d v = evalVector(t, c.frame);
        EXPECT_EQ(v.x, c.want.x) << c.frame;
        EXPECT_EQ(v.y, c.want.y) << c.frame;
        EXPECT_EQ(v.z, c.want.z) << c.frame;
    }

    // easeFrom 1 on the first key: frame 5 has e = 0.25.
    TestTrack eased;
    buildVector(eased, {{.frame = 0, .x = 0, .easeFrom = 1}, {.frame = 10, .x = 10}});
    EXPECT_EQ(evalVector(eased, 5).x, 2.5);
}

TEST(TrackEvalVector, LoopingRepeatsWithTheLastKeysFrame)
{
    for (uint16_t loop : {uint16_t(0), uint16_t(1)}) {
        TestTrack t;
        buildVector(t, {{.frame = 0, .x = 0}, {.frame = 10, .x = 10, .y = 4}, {.frame = 30, .x = 0}}, loop);
        EXPECT_EQ(evalVector(t, 10).x, 10.0);
        if (loop) {
            for (float f : {10.0f, 17.5f, 0.0f}) {
                EXPECT_EQ(evalVector(t, f + 30).x, evalVector(t, f).x) << f;
                EXPECT_EQ(evalVector(t, f + 30).y, evalVector(t, f).y) << f;
            }
        } else {
            for (float f : {30.0f, 40.0f, 31.5f}) EXPECT_EQ(evalVector(t, f).x, 0.0) << f;
        }
    }
}

TEST(TrackEval, SingleKeyGivesItsValueAtEveryFrame)
{
    for (uint16_t loop : {uint16_t(0), uint16_t(1)}) {
        TestTrack v;
        buildVector(v, {{.frame = 20, .x = 3, .y = -4, .z = 5}}, loop);
        TestTrack r;
        buildRotation(r, {{.frame = 20, .angle = 1.0f, .ax = 0, .ay = 1, .az = 0}}, loop);
        for (float f : {0.0f, 19.0f, 20.0f, 500.0f}) {
            const Vec3d p = evalVector(v, f);
            EXPECT_EQ(p.x, 3.0);
            EXPECT_EQ(p.y, -4.0);
            EXPECT_EQ(p.z, 5.0);
            EXPECT_EQ(evalScalar(v, f), 3.0f);
            const Quat q = evalRotation(r, f);
            EXPECT_EQ(q.w, r.keys[0].orientation.w);
            EXPECT_EQ(q.z, r.keys[0].orientation.z);
        }
    }
}

TEST(TrackEvalScalar, UsesTheFirstTangentComponent)
{
    TestTrack t;
    buildVector(t, {{.frame = 0, .x = 45}, {.frame = 10, .x = 90}});
    EXPECT_EQ(evalScalar(t, 5), 67.5f);
    EXPECT_EQ(evalScalar(t, 10), 90.0f);
}

TEST(TrackEval, RotationAndScalarLeaveOutputAloneWhenNothingToEvaluate)
{
    TestTrack good;
    buildVector(good, {{.frame = 0, .x = 1}, {.frame = 10, .x = 2}});
    KeyTrack empty{};
    struct Case {
        const char* name;
        const KeyTrack* track;
        float frame;
    };
    const Case cases[] = {
        {"missing track", nullptr, 5},
        {"no keys", &empty, 5},
        {"negative frame", &good.track, -0.5f},
    };
    for (const Case& c : cases) {
        Quat q{7, 7, 7, 7};
        track_eval_rotation(c.track, c.frame, q);
        EXPECT_EQ(q.w, 7.0f) << c.name;
        EXPECT_EQ(q.z, 7.0f) << c.name;
        float s = 7;
        track_eval_scalar(c.track, c.frame, s);
        EXPECT_EQ(s, 7.0f) << c.name;
        int32_t hidden = 7;
        track_eval_hide(c.track, c.frame, hidden);
        EXPECT_EQ(hidden, 0) << c.name;
    }
}

TEST(TrackEvalVectorDeathTest, EndsWithStatusOneNamingTheNode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    reserveSceneTables();
    positionTracks[3] = KeyTrack{};
    scaleTracks[5] = KeyTrack{};
    targetTracks[7] = KeyTrack{};
    TestTrack good;
    buildVector(good, {{.frame = 0, .x = 1}});
    static TrackKey oneKey{};
    positionTracks[8] = KeyTrack{};
    track_append_key(&positionTracks[8], &oneKey, 0);

    struct Case {
        const KeyTrack* track;
        TrackLabel label;
        float frame;
        const char* message;
    };
    const Case cases[] = {
        {&positionTracks[3], {3, "position"}, 5, "vorantix: node 3 has no position keys"},
        {&scaleTracks[5], {5, "scale"}, 0, "vorantix: node 5 has no scale keys"},
        {&targetTracks[7], {7, "target position"}, 0, "vorantix: node 7 has no target position keys"},
        {&positionTracks[8], {8, "position"}, -1, "vorantix: node 8 position keys evaluated at negative frame -1"},
        {&good.track, {}, -2, "vorantix: a position or scale track evaluated at negative frame -2"},
        {&positionTracks[3], {}, 5, "a position or scale track has no keys"},
        {nullptr, {}, 0, "track is missing"},
    };
    for (const Case& c : cases) {
        Vec3d out{};
        EXPECT_EXIT(track_eval_vector(c.track, c.frame, out, c.label), testing::ExitedWithCode(1), c.message);
    }
    // The node's number is in the message of the plain empty-track case.
    Vec3d out{};
    EXPECT_EXIT(track_eval_vector(&positionTracks[3], 5, out, {3, "position"}), testing::ExitedWithCode(1), "node");
}

TEST(RotationKeyAccumulate, WholeRadianRunningAngle)
{
    struct Case {
        const char* name;
        std::vector<float> angles;
        std::vector<float> want;
    };
    const Case cases[] = {
        {"1.5 radians each", {1.5f, 1.5f, 1.5f, 1.5f}, {1, 2, 3, 4}},
        {"fractions dropped every key", {0.4f, 0.4f, 0.4f}, {0, 0, 0}},
        {"toward zero when negative", {-1.5f, -1.5f}, {-1, -2}},
        {"corrupt angle keeps the running angle", {3.9f, NAN, 0.2f}, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        int32_t running = 0;
        Quat r;
        quat_identity(r);
        for (size_t i = 0; i < c.angles.size(); ++i) {
            TrackKey key{};
            rotation_key_accumulate(key, c.angles[i], 0, 0, 1, running, r);
            EXPECT_EQ(key.value[0], c.want[i]) << c.name << " key " << i;
        }
    }
}

TEST(RotationKeyAccumulate, EngineAxesAndRunningProduct)
{
    // Axis (1, 2, 3) in file axes is stored as (1, 3, 2).
    TrackKey key{};
    int32_t running = 0;
    Quat r;
    quat_identity(r);
    rotation_key_accumulate(key, 0.5f, 1, 2, 3, running, r);
    EXPECT_EQ(key.value[1], 1.0f);
    EXPECT_EQ(key.value[2], 3.0f);
    EXPECT_EQ(key.value[3], 2.0f);

    // A quarter turn about file x (engine x), then one about file z (engine y):
    // the later key applies after the earlier one, so engine y goes to z, then to x.
    TrackKey k1{}, k2{};
    running = 0;
    quat_identity(r);
    rotation_key_accumulate(k1, 1.5707964f, 1, 0, 0, running, r);
    rotation_key_accumulate(k2, 1.5707964f, 0, 0, 1, running, r);
    Matrix34 m;
    quat_to_matrix(k2.orientation, m);
    Vec3d v{0, 1, 0};
    mat_transform_point(m, v, v);
    EXPECT_NEAR(v.x, 1.0, 1e-6);
    EXPECT_NEAR(v.y, 0.0, 1e-6);
    EXPECT_NEAR(v.z, 0.0, 1e-6);
}

TEST(TrackEvalRotation, WholeTurnsAndArcKind)
{
    // Two keys, frames 0 and 10, about file y (engine z); the second turns by
    // `angle`. At frame 5 the rotation has gone half way along the chosen path.
    struct Case {
        const char* name;
        float angle;
        double halfWayTurn;  // rotation angle about engine z at frame 5
    };
    const double twoPi = 6.28318530718;
    const Case cases[] = {
        // Running angle 7: one extra revolution, the short arc for the remaining
        // 0.72 radians, so the whole 7 radians are travelled.
        {"7 radians", 7.0f, 3.5},
        // Running angle 4: no whole turn, above π, so the plain slerp goes the long way.
        {"4.2 radians", 4.2f, 2.1},
        // Running angle 3: the short arc, which runs backwards round the 3.2 turn.
        {"3.2 radians", 3.2f, -(twoPi - 3.2) / 2},
        {"1 radian", 1.0f, 0.5},
    };
    for (const Case& c : cases) {
        TestTrack t;
        buildRotation(t, {{.frame = 0, .angle = 0, .ax = 0, .ay = 1, .az = 0},
                          {.frame = 10, .angle = c.angle, .ax = 0, .ay = 1, .az = 0}});
        const double h = c.halfWayTurn / 2;
        expectQuatNear(evalRotation(t, 5), Quat{float(std::cos(h)), 0, 0, float(std::sin(h))}, 2e-5f, c.name);
        expectQuatNear(evalRotation(t, 10), t.keys[1].orientation, 0, c.name);
    }
}

TEST(TrackEvalRotation, PassesThroughItsKeysSmoothly)
{
    // Spline parameters on the inner keys; the second set turns more than a
    // whole revolution into its second key, so that key's incoming arc is the
    // right angle about its axis instead of the logarithm of the ratio.
    const std::vector<RKey> sets[] = {
        {{.frame = 0, .angle = 0.3f, .ax = 0, .ay = 1, .az = 0},
         {.frame = 10, .angle = 1.0f, .ax = 1, .ay = 0, .az = 0, .tension = 0.3f},
         {.frame = 25, .angle = 0.7f, .ax = 0, .ay = 0, .az = 1, .continuity = -0.2f, .bias = 0.4f},
         {.frame = 40, .angle = 1.2f, .ax = 0.6f, .ay = 0.8f, .az = 0}},
        {{.frame = 0, .angle = 0.3f, .ax = 0, .ay = 1, .az = 0},
         {.frame = 10, .angle = 7.0f, .ax = 1, .ay = 0, .az = 0, .bias = -0.3f},
         {.frame = 25, .angle = 0.7f, .ax = 0, .ay = 0, .az = 1, .tension = -0.5f},
         {.frame = 40, .angle = 1.2f, .ax = 0.6f, .ay = 0.8f, .az = 0}},
    };
    for (const std::vector<RKey>& keys : sets) {
        for (uint16_t loop : {uint16_t(0), uint16_t(1)}) {
            TestTrack t;
            buildRotation(t, keys, loop);
            for (int i = 0; i < 3; ++i) {
                const TrackKey& k = t.keys[i];
                expectQuatNear(evalRotation(t, k.frame), k.orientation, 1e-5f, "at a key");
            }
            for (int i = 1; i < 3; ++i) {
                const float f = t.keys[i].frame;
                const Quat before = evalRotation(t, f - 0.01f);
                const Quat after = evalRotation(t, f + 0.01f);
                EXPECT_GT(std::fabs(quat_dot(before, after)), 0.9999f) << "key " << i;
            }
            for (float f = 0; f < 40; f += 1.25f) EXPECT_NEAR(quat_norm(evalRotation(t, f)), 1.0f, 1e-4f) << f;
        }
    }
}

TEST(TrackEvalHide, KeysToggleTheState)
{
    struct Case {
        std::vector<int16_t> frames;
        float at;
        int32_t want;
    };
    const Case cases[] = {
        {{10, 20}, 0, 0},  {{10, 20}, 9.9f, 0}, {{10, 20}, 10, -1},     {{10, 20}, 19.9f, -1},
        {{10, 20}, 20, 0}, {{10, 20}, 1000, 0}, {{10, 20}, -1, 0},      {{10}, 9.5f, 0},
        {{10}, 10, 1},     {{10}, 200, 1},      {{10, 20, 30}, 35, -1}, {{0, 5}, 0, -1},
    };
    for (const Case& c : cases) {
        TestTrack t;
        t.keys.assign(c.frames.size(), TrackKey{});
        for (size_t i = 0; i < c.frames.size(); ++i) track_append_key(&t.track, &t.keys[i], c.frames[i]);
        int32_t out = 7;
        track_eval_hide(&t.track, c.at, out);
        EXPECT_EQ(out, c.want) << c.frames.size() << " keys at frame " << c.at;
    }
    TestTrack one;
    buildHide(one, {10});
    int32_t out = 7;
    track_eval_hide(&one.track, 10, out);
    EXPECT_EQ(out, 1);
}

TEST(TrackEvalVector, KeysOutOfFrameOrder)
{
    // Frames 0, 20, 10: the last key appended sets the end, and the scan takes the
    // interval before the first key past the local time.
    TestTrack open;
    buildVector(open, {{.frame = 0, .x = 0}, {.frame = 20, .x = 20}, {.frame = 10, .x = 5}});
    EXPECT_EQ(evalVector(open, 15).x, 5.0);  // at or past the last key's frame
    EXPECT_EQ(evalVector(open, 0).x, 0.0);
    for (float f = 0; f < 10; f += 0.5f) EXPECT_TRUE(finite(evalVector(open, f))) << f;

    // Looping with the first key later than the second: before the first key the
    // first interval runs backwards in frames and reaches the second key at 0.
    TestTrack looped;
    buildVector(looped, {{.frame = 10, .x = 1}, {.frame = 0, .x = 2}, {.frame = 30, .x = 3}}, 1);
    EXPECT_EQ(evalVector(looped, 0).x, 2.0);
    EXPECT_EQ(evalVector(looped, 30).x, 2.0);
    for (float f = 0; f < 90; f += 0.5f) EXPECT_TRUE(finite(evalVector(looped, f))) << f;
}

TEST(TrackEval, LoopingTrackEndingAtOrBeforeFrameZero)
{
    // The loop period is the last key's frame; at 0 or below the local time is 0
    // at every frame. Where no key lies after it, the last key's value holds;
    // otherwise the one interval around frame 0 is used, always at the same point.
    struct Case {
        const char* name;
        std::vector<VKey> keys;
        double want;
    };
    const Case cases[] = {
        {"last key at 0", {{.frame = -10, .x = 1}, {.frame = 0, .x = 2}}, 2},
        {"all keys on 0", {{.frame = 0, .x = 1}, {.frame = 0, .x = 2}, {.frame = 0, .x = 3}}, 3},
        {"all keys below 0", {{.frame = -5, .x = 1}, {.frame = -3, .x = 2}, {.frame = -1, .x = 3}}, 3},
    };
    for (const Case& c : cases) {
        TestTrack t;
        buildVector(t, c.keys, 1);
        for (float f : {0.0f, 1.0f, 37.5f}) EXPECT_EQ(evalVector(t, f).x, c.want) << c.name << " at " << f;
    }
    TestTrack around;
    buildVector(around, {{.frame = -20, .x = 0}, {.frame = 5, .x = 25}, {.frame = -3, .x = 0}}, 1);
    const double atZero = evalVector(around, 0).x;
    EXPECT_TRUE(std::isfinite(atZero));
    EXPECT_EQ(evalVector(around, 123.25f).x, atZero);

    TestTrack rot;
    buildRotation(rot,
                  {{.frame = -4, .angle = 0.5f, .ax = 0, .ay = 1, .az = 0},
                   {.frame = 0, .angle = 0.5f, .ax = 0, .ay = 1, .az = 0}},
                  1);
    expectQuatNear(evalRotation(rot, 12), rot.keys[1].orientation, 0, "rotation");
}

TEST(TrackEval, KeysSharingAFrame)
{
    // Three keys on frame 10: the middle one's tangents are not finite, but no
    // interval uses them, so the curve stays finite and passes through the keys.
    TestTrack t;
    buildVector(t, {{.frame = 0, .x = 0},
                    {.frame = 10, .x = 10},
                    {.frame = 10, .x = 10},
                    {.frame = 10, .x = 10},
                    {.frame = 20, .x = 0}});
    EXPECT_FALSE(std::isfinite(t.keys[2].tangentIn[1]));
    for (float f = 0; f <= 25; f += 0.25f) EXPECT_TRUE(finite(evalVector(t, f))) << f;
    EXPECT_EQ(evalVector(t, 10).x, 10.0);

    TestTrack r;
    buildRotation(r, {{.frame = 0, .angle = 0, .ax = 0, .ay = 1, .az = 0},
                      {.frame = 10, .angle = 0.5f, .ax = 0, .ay = 1, .az = 0},
                      {.frame = 10, .angle = 0.5f, .ax = 0, .ay = 1, .az = 0},
                      {.frame = 10, .angle = 0.5f, .ax = 0, .ay = 1, .az = 0},
                      {.frame = 20, .angle = 0.5f, .ax = 0, .ay = 1, .az = 0}});
    for (float f = 0; f <= 25; f += 0.25f) {
        const Quat q = evalRotation(r, f);
        EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.z)) << f;
    }

    // The first two keys on one frame: before them the interval has no length,
    // so the first key's value holds rather than a division by zero.
    TestTrack start;
    buildVector(start, {{.frame = 5, .x = 1}, {.frame = 5, .x = 2}, {.frame = 10, .x = 3}});
    EXPECT_EQ(evalVector(start, 2).x, 1.0);
}

TEST(TrackEval, BeforeTheFirstKeyExtrapolatesFinitely)
{
    // A first key after frame 0 with an ease into the second key: before the
    // first key the parameter is negative and must not divide by the zero ease.
    TestTrack t;
    buildVector(t, {{.frame = 5, .x = 0}, {.frame = 15, .x = 10, .easeTo = 0.5f}});
    for (float f : {0.0f, 2.5f, 4.9f}) EXPECT_TRUE(finite(evalVector(t, f))) << f;
    // Without ease the extrapolation of the straight line is exact.
    TestTrack plain;
    buildVector(plain, {{.frame = 5, .x = 0}, {.frame = 15, .x = 10}});
    EXPECT_NEAR(evalVector(plain, 0).x, -5.0, 1e-9);
}
