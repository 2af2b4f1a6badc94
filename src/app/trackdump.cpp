// The track dump (see trackdump.h).
#include "app/trackdump.h"

#include <cstdio>

#include "math/tracks.h"
#include "scene/chunks.h"
#include "scene/scene.h"

namespace {

const char* kindName(uint16_t kind)
{
    switch (kind) {
    case nodeAmbient: return "ambient";
    case nodeObject: return "object";
    case nodeCamera: return "camera";
    case nodeCameraTarget: return "target";
    case nodePointLight: return "light";
    case nodePointLightTarget: return "light target";
    case nodeSpotLight: return "spotlight";
    default: return nullptr;
    }
}

// The head of a track line; true when the track's value is to be printed after it.
bool trackHead(const char* label, const KeyTrack& track, bool evaluate)
{
    std::printf("  %s keys %u loop %u:", label, unsigned(track.keyCount), unsigned(track.loop));
    // The evaluators are only ever handed a track with keys at a frame from 0 on: the
    // vector evaluator would end the program otherwise.
    if (track.keyCount == 0 || !track.first) {
        std::printf(" none\n");
        return false;
    }
    if (!evaluate) {
        std::printf(" not evaluated\n");
        return false;
    }
    return true;
}

void printVector(const char* label, const KeyTrack& track, float frame, bool evaluate)
{
    if (!trackHead(label, track, evaluate)) return;
    Vec3d v;
    track_eval_vector(&track, frame, v);
    std::printf(" %g %g %g\n", v.x, v.y, v.z);
}

void printScalar(const char* label, const KeyTrack& track, float frame, bool evaluate)
{
    if (!trackHead(label, track, evaluate)) return;
    float v = 0.0f;
    track_eval_scalar(&track, frame, v);
    std::printf(" %g\n", double(v));
}

}  // namespace

void printTrackDump(float frame)
{
    // Also false for a frame that is not a number.
    bool evaluate = frame >= 0.0f;
    int32_t count = tableCount(nodeCount, nodeCapacity);
    std::printf("Tracks at frame %g (frames %d to %d, %d nodes)%s\n", double(frame), int(startFrame), int(endFrame),
                int(count), evaluate ? "" : ": nothing is evaluated before frame 0");
    for (int32_t n = 0; n < count; ++n) {
        const KeyframeNode& node = nodes[n];
        std::printf("node %d ", int(n));
        if (const char* kind = kindName(node.kind))
            std::printf("%s", kind);
        else
            std::printf("kind 0x%04X", unsigned(node.kind));
        char shown[objectNameSize];
        std::printf(" \"%s\" parent %d link %d\n", printableName(node.name, shown, sizeof shown), int(node.parent),
                    int(node.link));

        printVector("position", positionTracks[n], frame, evaluate);
        printVector("target", targetTracks[n], frame, evaluate);
        if (trackHead("rotation", rotationTracks[n], evaluate)) {
            Quat q{1.0f, 0.0f, 0.0f, 0.0f};
            track_eval_rotation(&rotationTracks[n], frame, q);
            std::printf(" %g %g %g %g\n", double(q.w), double(q.x), double(q.y), double(q.z));
        }
        printVector("scale", scaleTracks[n], frame, evaluate);
        printScalar("fov", fovTracks[n], frame, evaluate);
        printScalar("roll", rollTracks[n], frame, evaluate);
        // Morphing is the scene evaluation's: only the keys are listed.
        const KeyTrack& morph = morphTracks[n];
        std::printf("  morph keys %u loop %u\n", unsigned(morph.keyCount), unsigned(morph.loop));
        if (trackHead("hide", hideTracks[n], evaluate)) {
            int32_t hidden = 0;
            track_eval_hide(&hideTracks[n], frame, hidden);
            std::printf(" %s\n", hidden ? "hidden" : "shown");
        }
        // Light nodes go on with the light they drive and its own tracks; the lines above
        // are those of every node.
        if (node.kind == nodePointLight || node.kind == nodeSpotLight || node.kind == nodePointLightTarget)
            std::printf("  light %d\n", int(node.light));
        if (node.kind == nodeAmbient || node.kind == nodePointLight || node.kind == nodeSpotLight)
            printVector("colour", colourTracks[n], frame, evaluate);
        if (node.kind == nodeSpotLight) {
            printScalar("hotspot", hotspotTracks[n], frame, evaluate);
            printScalar("falloff", falloffTracks[n], frame, evaluate);
        }
    }
}
