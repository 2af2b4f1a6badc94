// Key tracks: linking keys while reading, rotation-key accumulation, the
// Kochanek-Bartels tangents and rotation control quaternions computed once per
// track, and the evaluators the scene evaluation calls every frame.
#pragma once
#include <cstdint>

#include "math/vecmath.h"
#include "scene/scene.h"

void track_append_key(KeyTrack* track, TrackKey* key, int16_t frame);
void rotation_key_accumulate(TrackKey& key, float angle, float ax, float ay, float az,
                             int32_t& runningAngle, Quat& runningOrientation);
void tangent_pair(float p0, float p1, float p2, float& outIn, float& outOut,
                  float k1, float k2, float k3, float k4);
void track_setup_tangents(KeyTrack& track);
void track_setup_rotation(KeyTrack& track);
void rotation_controls(const TrackKey* prev, TrackKey& key, const TrackKey* next);
float spline_ease(float u, float a, float b);

void track_eval_vector(const KeyTrack* track, float frame, Vec3d& out);
void track_eval_rotation(const KeyTrack* track, float frame, Quat& out);
void track_eval_scalar(const KeyTrack* track, float frame, float& out);
void track_eval_hide(const KeyTrack* track, float frame, int32_t& out);
