#include "math/tracks.h"

void track_append_key(KeyTrack*, TrackKey*, int16_t) {}
void rotation_key_accumulate(TrackKey&, float, float, float, float, int32_t&, Quat&) {}
void tangent_pair(float, float, float, float&, float&, float, float, float, float) {}
void track_setup_tangents(KeyTrack&) {}
void track_setup_rotation(KeyTrack&) {}
void rotation_controls(const TrackKey*, TrackKey&, const TrackKey*) {}
float spline_ease(float u, float, float) { return u; }
void track_eval_vector(const KeyTrack*, float, Vec3d& out) { out = Vec3d{0, 0, 0}; }
void track_eval_rotation(const KeyTrack*, float, Quat&) {}
void track_eval_scalar(const KeyTrack*, float, float&) {}
void track_eval_hide(const KeyTrack*, float, int32_t& out) { out = 0; }
