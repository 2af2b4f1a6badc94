// The keyframer's evaluation of the scene at an animation frame: each node's
// tracks, its composition with its parent, morphing (scene/morph) and the
// results copied into the object and camera records. Run by the frame (through
// the renderer's evaluateScene) and by the fit view; writes the nodes'
// transforms and hidden states, the objects' transforms, hidden flags and morph
// vertices, and the scene cameras' positions, targets, roll and field of view.
#pragma once
#include <cstdint>

#include "scene/scene.h"

// The object, or camera, that a node's link names; null for an index outside
// the table.
MeshObject* linkedObject(int32_t link);
CameraRecord* linkedCamera(int32_t link);

// The node hierarchy with its tracks at currentFrame, morphing, and the results
// copied into the object and camera records.
void animateScene();

// How many runs of the node evaluation bring every node to the current frame. A node
// takes its parent's transform as it stands when the node is evaluated, so a parent
// later in the table gives the one of the run before (in the player, of the frame
// before): each such link along a node's chain of parents needs one run more. Chains
// are followed at most maxChainWalk parents up, and the runs are at most maxSettlingPasses.
constexpr int32_t maxChainWalk = 64;
constexpr int32_t maxSettlingPasses = 8;
int32_t settlingPasses();
