// The keyframer's evaluation of the scene at an animation frame: each node's
// tracks, its composition with its parent, morphing (scene/morph) and the
// results copied into the object and camera records. Run by the frame (through
// the renderer's evaluateScene) and by the fit view; writes the nodes'
// transforms and hidden states, the objects' transforms, hidden flags and morph
// vertices, and the scene cameras' positions, targets, roll and field of view.
#pragma once
#include <cstdint>

#include "math/vecmath.h"
#include "scene/scene.h"

// The object, or camera, that a node's link names; null for an index outside
// the table.
MeshObject* linkedObject(int32_t link);
CameraRecord* linkedCamera(int32_t link);

// An object node's own motion at an animation frame, before its parent's: the
// position, orientation and scale its tracks give, and its hidden state (0 shown).
struct NodeMotion {
    Vec3d position;
    Quat orientation;
    Vec3d scale;
    int32_t hidden;
};
// The object node n at `frame` (0 or later), as the evaluation composes it; reads
// nothing but the node's tracks. The glTF export samples the nodes through it.
void objectNodeMotion(int32_t n, float frame, NodeMotion& out);

// The node hierarchy with its tracks at currentFrame, morphing, and the results
// copied into the object and camera records.
void animateScene();
// The frame the last animateScene evaluated: the rest of that picture's work (the Lights
// mode's lights) evaluates at it too, wherever the player's clock has moved since.
extern float animatedFrame;

// How many runs of the node evaluation bring every node to the current frame. A node
// takes its parent's transform as it stands when the node is evaluated, so a parent
// later in the table gives the one of the run before (in the player, of the frame
// before): each such link along a node's chain of parents needs one run more. Chains
// are followed at most maxChainWalk parents up, and the runs are at most maxSettlingPasses.
constexpr int32_t maxChainWalk = 64;
constexpr int32_t maxSettlingPasses = 8;
int32_t settlingPasses();
