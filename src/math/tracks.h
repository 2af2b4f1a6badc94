// Key tracks: linking keys while reading, rotation-key accumulation, the
// Kochanek-Bartels tangents and rotation control quaternions computed once per
// track, and the evaluators the scene evaluation calls every frame.
// The scene reader writes keys and calls the set-up; scene/animate reads through
// the evaluators, which write only their output.
//
// The keys of one track are consecutive elements of one array (track.first is its
// start) and are also linked through next/prev by track_append_key in array order.
// The set-up walks the links; the evaluators index the array by position and never
// read beyond keyCount keys.
#pragma once
#include <cstdint>

#include "math/vecmath.h"

// One key of any track; which fields hold the value depends on the track's kind.
struct TrackKey {
    int16_t frame;
    float tension, continuity, bias, easeTo, easeFrom;
    float tangentIn[4];  // a Quat (w, x, y, z) for rotation keys
    float tangentOut[4];
    Quat orientation;
    float value[4];
    float scalar;
    Vec3d vector;
    int16_t morphTarget;
    TrackKey* next;
    TrackKey* prev;
};

// One track of one node. The scene holds eight tables of these, one per kind,
// indexed by node.
struct KeyTrack {
    uint16_t keyCount;
    uint16_t loop;
    int16_t lastFrame;
    TrackKey* first;
    TrackKey* last;  // after reading: the last key; morph tracks keep their search position here
};

// Names a position, scale or target track in the message when it cannot be
// evaluated: its node's index and the kind of its keys ("position", "scale" or
// "target position"). A null kind names no node.
struct TrackLabel {
    int32_t node;
    const char* kind;
};

// Appends key to the end of track with the given frame; nothing when either is null.
void track_append_key(KeyTrack* track, TrackKey* key, int16_t frame);

// Turns one rotation key as read (angle in radians, axis in file axes) into its
// absolute orientation and its value (running angle in whole radians, axis in
// engine axes). runningAngle starts at 0 and runningOrientation at the identity.
void rotation_key_accumulate(TrackKey& key, float angle, float ax, float ay, float az, int32_t& runningAngle,
                             Quat& runningOrientation);

// outIn = k1*(p1-p0) + k2*(p2-p1); outOut = k3*(p1-p0) + k4*(p2-p1).
void tangent_pair(float p0, float p1, float p2, float& outIn, float& outOut, float k1, float k2, float k3, float k4);

// Tangents of every component of value, for position, target, scale, field of
// view, roll and morph tracks, once all keys are appended.
void track_setup_tangents(KeyTrack& track);

// Control quaternions (tangentIn, tangentOut) of every key of a rotation track.
void track_setup_rotation(KeyTrack& track);

// Control quaternions of one rotation key from its neighbours (either may be null).
void rotation_controls(const TrackKey* prev, TrackKey& key, const TrackKey* next);

// Eased spline parameter: a is the ease away from the earlier key, b the ease
// into the later key.
float spline_ease(float u, float a, float b);

// Position or scale at frame. A missing or empty track or a negative frame is
// fatal: one line on standard error naming the node of `label`, then exit status 1.
void track_eval_vector(const KeyTrack* track, float frame, Vec3d& out, TrackLabel label = {});

// Orientation, field of view or roll at frame; out is left as it was for a
// missing or empty track or a negative frame.
void track_eval_rotation(const KeyTrack* track, float frame, Quat& out);
void track_eval_scalar(const KeyTrack* track, float frame, float& out);

// 0 shown; -1 (several keys) or 1 (a single key) hidden at frame.
void track_eval_hide(const KeyTrack* track, float frame, int32_t& out);
