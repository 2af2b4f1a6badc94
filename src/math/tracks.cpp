#include "math/tracks.h"

#include <cmath>
#include <cstdio>

#include "base/memory.h"

namespace {

const double kTwoPi = 2 * kPi;
const double kInvTwoPi = 0.15915494309188485;
// Deliberately not 2π (6.28318530718): it differs in the seventh digit. It is
// compared with a difference of whole-radian running angles, so any difference of
// 7 radians or more counts as "more than a turn". Keep the digits as they are.
const double kTurnThreshold = 6.28318430718;

// Truncates toward zero. NaN gives 0 and values beyond the 32-bit range clamp, so
// a corrupt angle in a scene file cannot make the conversion undefined.
int32_t wholeNumber(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// Number of keys reachable from track.first through next, at most keyCount; the
// set-up walks no further, so a broken or cyclic list cannot run it away.
int linkedCount(const KeyTrack& track)
{
    int n = 0;
    for (const TrackKey* k = track.first; k && n < track.keyCount; k = k->next) ++n;
    return n;
}

Quat asQuat(const float v[4])
{
    return Quat{v[0], v[1], v[2], v[3]};
}

void storeQuat(const Quat& q, float v[4])
{
    v[0] = q.w;
    v[1] = q.x;
    v[2] = q.y;
    v[3] = q.z;
}

// Relative spacing of a key's neighbours (1 and 1 for even spacing), blended
// towards 1 by |continuity|. Three keys on one frame make half zero and the
// factors NaN; that is accepted as a value, nothing indexes with it.
void gapFactors(double gapPrev, double gapNext, float continuity, double& aPrev, double& aNext)
{
    const double half = (gapPrev + gapNext) * 0.5;
    aPrev = gapPrev * (1.0 / half);
    aNext = gapNext * (1.0 / half);
    const double c = std::fabs(static_cast<double>(continuity));
    aPrev = aPrev + c - c * aPrev;
    aNext = aNext + c - c * aNext;
}

// Kochanek-Bartels tangents of every component of key.value from its neighbours'
// values and the frame gaps to them.
void splineKey(const float prevValue[4], TrackKey& key, const float nextValue[4], int gapPrev, int gapNext)
{
    double aPrev, aNext;
    gapFactors(gapPrev, gapNext, key.continuity, aPrev, aNext);
    const double t = (1.0 - key.tension) / 2.0;
    const double c = key.continuity, b = key.bias;
    const float k1 = static_cast<float>(t * (1.0 - c) * (1.0 + b) * aPrev);
    const float k2 = static_cast<float>(t * (1.0 + c) * (1.0 - b) * aPrev);
    const float k3 = static_cast<float>(t * (1.0 + c) * (1.0 + b) * aNext);
    const float k4 = static_cast<float>(t * (1.0 - c) * (1.0 - b) * aNext);
    for (int j = 0; j < 4; ++j)
        tangent_pair(prevValue[j], key.value[j], nextValue[j], key.tangentIn[j], key.tangentOut[j], k1, k2, k3, k4);
}

// The interval of a track around one frame and the eased parameter in it.
struct Span {
    const TrackKey* r;  // earlier key
    const TrackKey* q;  // later key, when interpolating
    float e;
};

// Finds the keys around `frame` (not negative). Returns false when the result is
// r's stored value alone: a single key, the end of a non-looping track, or no
// usable later key (none after the local time, or one on the same frame), which a
// looping track whose last key lies at frame 0 or below gives at every frame.
// Keys out of frame order are interpolated over the interval the scan finds.
bool findSpan(const KeyTrack& track, float frame, Span& span)
{
    const TrackKey* keys = track.first;
    const int n = track.keyCount;
    if (n == 1) {
        span.r = &keys[0];
        return false;
    }
    if (track.loop != 1 && frame >= track.lastFrame) {
        span.r = &keys[n - 1];
        return false;
    }
    // Local time: a looping track repeats with the period of its last key's frame.
    const double t = (track.lastFrame > 0) ? std::fmod(static_cast<double>(frame), track.lastFrame) : 0.0;
    int i = 0;
    while (i < n && keys[i].frame <= t) ++i;
    // Before the first key the first interval is used with a negative parameter.
    const int ri = (i > 0) ? i - 1 : 0;
    span.r = &keys[ri];
    if (ri + 1 >= n || keys[ri + 1].frame == keys[ri].frame) return false;
    span.q = &keys[ri + 1];
    const float u = static_cast<float>((t - span.r->frame) / static_cast<double>(span.q->frame - span.r->frame));
    span.e = spline_ease(u, span.r->easeFrom, span.q->easeTo);
    return true;
}

struct Hermite {
    double h1, h2, h3, h4;  // earlier value, later value, earlier out-tangent, later in-tangent
};

Hermite hermite(float e)
{
    const float e2 = static_cast<float>(static_cast<double>(e) * e);
    const float e3 = static_cast<float>(static_cast<double>(e2) * e);
    Hermite h;
    h.h1 = 2.0 * e3 - 3.0 * e2 + 1.0;
    h.h2 = -2.0 * e3 + 3.0 * e2;
    h.h3 = static_cast<double>(e3) - 2.0 * e2 + e;
    h.h4 = static_cast<double>(e3) - e2;
    return h;
}

bool hasKeys(const KeyTrack* track)
{
    return track && track->keyCount > 0 && track->first;
}

// A position or scale track that cannot be evaluated ends the program: one line
// naming the node its caller labelled it with, then status 1.
[[noreturn]] void vectorTrackFatal(const KeyTrack* track, float frame, TrackLabel label)
{
    const char* kind = label.kind;
    const int node = label.node;
    const double f = frame;
    if (!track)
        std::fputs("vorantix: a position or scale track is missing\n", stderr);
    else if (!hasKeys(track) && kind)
        std::fprintf(stderr, "vorantix: node %d has no %s keys\n", node, kind);
    else if (!hasKeys(track))
        std::fputs("vorantix: a position or scale track has no keys\n", stderr);
    else if (kind)
        std::fprintf(stderr, "vorantix: node %d %s keys evaluated at negative frame %g\n", node, kind, f);
    else
        std::fprintf(stderr, "vorantix: a position or scale track evaluated at negative frame %g\n", f);
    exitProgram(1);
}

}  // namespace

void track_append_key(KeyTrack* track, TrackKey* key, int16_t frame)
{
    if (!track || !key) return;
    key->frame = frame;
    key->next = nullptr;
    if (track->keyCount == 0 || !track->first) {
        key->prev = nullptr;
        track->first = key;
    } else {
        key->prev = track->last;
        track->last->next = key;
    }
    track->lastFrame = key->frame;
    track->last = key;
    ++track->keyCount;
}

void rotation_key_accumulate(TrackKey& key, float angle, float ax, float ay, float az, int32_t& runningAngle,
                             Quat& runningOrientation)
{
    Quat q;
    quat_from_axis_angle(angle, ax, ay, az, q);
    // The running angle keeps whole radians only: the fraction is dropped after
    // every key, so keys of 1.5 radians give 1, 2, 3, 4 ...
    const double sum = static_cast<double>(runningAngle) + angle;
    if (!std::isnan(sum)) runningAngle = wholeNumber(sum);
    key.value[0] = static_cast<float>(runningAngle);
    key.value[1] = ax;
    key.value[2] = az;
    key.value[3] = ay;
    quat_swap_yz(q);
    quat_mul(q, runningOrientation, runningOrientation);
    key.orientation = runningOrientation;
}

void tangent_pair(float p0, float p1, float p2, float& outIn, float& outOut, float k1, float k2, float k3, float k4)
{
    const float d1 = static_cast<float>(static_cast<double>(p1) - p0);
    const float d2 = static_cast<float>(static_cast<double>(p2) - p1);
    outIn = static_cast<float>(static_cast<double>(k1) * d1 + static_cast<double>(k2) * d2);
    outOut = static_cast<float>(static_cast<double>(k3) * d1 + static_cast<double>(k4) * d2);
}

namespace {

// The tangent of an open end key from its two neighbours on the inside, `near` and
// `far`: for the first key (sense +1) its outgoing tangent, for the last key (sense -1,
// differences taken from the end key backwards) its incoming one.
void openEndTangent(const TrackKey& end, const TrackKey& near, const TrackKey& far, double sense, float out[4])
{
    const double fNear = sense * (near.frame - end.frame);
    const double fFar = sense * (far.frame - end.frame);
    const double m = 0.25 - fNear / (2.0 * fFar);
    for (int j = 0; j < 4; ++j) {
        const double dNear = sense * (static_cast<double>(near.value[j]) - end.value[j]);
        const double dFar = sense * (static_cast<double>(far.value[j]) - end.value[j]);
        const double h = dFar * 0.5;
        out[j] = static_cast<float>((dFar * m + 1.5 * (dNear - h) + h) * (1.0 - end.tension));
    }
}

}  // namespace

void track_setup_tangents(KeyTrack& track)
{
    const int n = linkedCount(track);
    if (n < 2) return;
    TrackKey& first = *track.first;
    TrackKey& second = *first.next;

    if (n == 2) {
        for (int j = 0; j < 4; ++j) {
            const double d = static_cast<double>(second.value[j]) - first.value[j];
            first.tangentOut[j] = static_cast<float>(d * (1.0 - first.tension));
            second.tangentIn[j] = static_cast<float>(d * (1.0 - second.tension));
        }
        return;
    }

    TrackKey* key = &second;
    for (int i = 1; i < n - 1; ++i, key = key->next) {
        const TrackKey& prev = *key->prev;
        const TrackKey& next = *key->next;
        splineKey(prev.value, *key, next.value, key->frame - prev.frame, next.frame - key->frame);
    }
    TrackKey& last = *key;
    TrackKey& beforeLast = *last.prev;

    if (track.loop == 1) {
        // The ends of a looping track see each other across the seam: the key
        // before the last and the second key are their neighbours.
        const int period = track.lastFrame;
        splineKey(beforeLast.value, first, second.value, first.frame - beforeLast.frame + period,
                  second.frame - first.frame);
        splineKey(beforeLast.value, last, second.value, last.frame - beforeLast.frame,
                  second.frame - last.frame + period);
        return;
    }

    // Open ends: only the tangent that points into the track is computed.
    const TrackKey& third = *second.next;
    openEndTangent(first, second, third, 1.0, first.tangentOut);
    openEndTangent(last, beforeLast, *beforeLast.prev, -1.0, last.tangentIn);
}

void track_setup_rotation(KeyTrack& track)
{
    const int n = linkedCount(track);
    if (n < 2) return;
    TrackKey* key = track.first->next;
    for (int i = 1; i < n - 1; ++i, key = key->next) rotation_controls(key->prev, *key, key->next);
    rotation_controls(nullptr, *track.first, track.first->next);
    rotation_controls(key->prev, *key, nullptr);
}

void rotation_controls(const TrackKey* prev, TrackKey& key, const TrackKey* next)
{
    // Logarithms of the arcs to the neighbours. A neighbour in the other
    // hemisphere is replaced by its unit inverse (deliberately the conjugate of
    // the normalised neighbour, not its negation) before the arc is taken. Past
    // the turn threshold the arc is the right angle about the later key's axis.
    Quat la{0.0f, 0.0f, 0.0f, 0.0f};
    Quat lb{0.0f, 0.0f, 0.0f, 0.0f};
    if (prev) {
        if (std::fabs(static_cast<double>(key.value[0]) - prev->value[0]) > kTurnThreshold) {
            quat_log(Quat{0.0f, key.value[1], key.value[2], key.value[3]}, la);
        } else {
            Quat a = prev->orientation;
            if (quat_dot(a, key.orientation) < 0.0f) quat_unit_inverse(a, a);
            quat_log_ratio(a, key.orientation, la);
        }
    }
    if (next) {
        if (std::fabs(static_cast<double>(next->value[0]) - key.value[0]) > kTurnThreshold) {
            quat_log(Quat{0.0f, next->value[1], next->value[2], next->value[3]}, lb);
        } else {
            Quat b = next->orientation;
            if (quat_dot(b, key.orientation) < 0.0f) quat_unit_inverse(b, b);
            quat_log_ratio(key.orientation, b, lb);
        }
    }
    if (!prev) la = lb;
    if (!next) lb = la;

    double aPrev = 1.0, aNext = 1.0;
    if (prev && next) gapFactors(key.frame - prev->frame, next->frame - key.frame, key.continuity, aPrev, aNext);

    const double t = (1.0 - key.tension) / 2.0;
    const double c = key.continuity, b = key.bias;
    const double i0 = t * (1.0 + c) * (1.0 + b) * aNext;
    const double i1 = t * (1.0 - c) * (1.0 - b) * aNext - 1.0;
    const double o0 = 1.0 - t * (1.0 - c) * (1.0 + b) * aPrev;
    const double o1 = -t * (1.0 + c) * (1.0 - b) * aPrev;

    Quat g, h;
    g.w = static_cast<float>(0.5 * (i0 * la.w + i1 * lb.w));
    g.x = static_cast<float>(0.5 * (i0 * la.x + i1 * lb.x));
    g.y = static_cast<float>(0.5 * (i0 * la.y + i1 * lb.y));
    g.z = static_cast<float>(0.5 * (i0 * la.z + i1 * lb.z));
    h.w = static_cast<float>(0.5 * (o0 * la.w + o1 * lb.w));
    h.x = static_cast<float>(0.5 * (o0 * la.x + o1 * lb.x));
    h.y = static_cast<float>(0.5 * (o0 * la.y + o1 * lb.y));
    h.z = static_cast<float>(0.5 * (o0 * la.z + o1 * lb.z));

    Quat e, control;
    quat_exp(g, e);
    quat_mul(key.orientation, e, control);
    storeQuat(control, key.tangentIn);
    quat_exp(h, e);
    quat_mul(key.orientation, e, control);
    storeQuat(control, key.tangentOut);
}

// The ease branches divide by a and by b; they are taken only where that divisor
// is not zero. Inside [0, 1) that is always so; before the first key (u < 0)
// with no ease away from it, or at u = 1 with no ease into the later key, the
// linear middle branch continues the curve instead of dividing by zero.
float spline_ease(float u, float a, float b)
{
    const double s = static_cast<double>(a) + b;
    if (s == 0.0) return u;
    if (s > 1.0) {
        a = static_cast<float>(a / s);
        b = static_cast<float>(b / s);
    }
    const double k = 1.0 / (2.0 - a - b);
    if (u < a && a != 0.0f) return static_cast<float>((k / a) * u * u);
    if (u < 1.0 - b || b == 0.0f) return static_cast<float>(k * (2.0 * u - a));
    const double v = 1.0 - u;
    return static_cast<float>(1.0 - (k / b) * v * v);
}

void track_eval_vector(const KeyTrack* track, float frame, Vec3d& out, TrackLabel label)
{
    if (!hasKeys(track) || frame < 0.0f) vectorTrackFatal(track, frame, label);
    Span s;
    if (!findSpan(*track, frame, s)) {
        out = s.r->vector;
        return;
    }
    const Hermite h = hermite(s.e);
    const TrackKey& r = *s.r;
    const TrackKey& q = *s.q;
    out.x = h.h2 * q.vector.x + h.h1 * r.vector.x + h.h3 * r.tangentOut[1] + h.h4 * q.tangentIn[1];
    out.y = h.h2 * q.vector.y + h.h1 * r.vector.y + h.h3 * r.tangentOut[2] + h.h4 * q.tangentIn[2];
    out.z = h.h2 * q.vector.z + h.h1 * r.vector.z + h.h3 * r.tangentOut[3] + h.h4 * q.tangentIn[3];
}

void track_eval_scalar(const KeyTrack* track, float frame, float& out)
{
    if (!hasKeys(track) || frame < 0.0f) return;
    Span s;
    if (!findSpan(*track, frame, s)) {
        out = s.r->scalar;
        return;
    }
    const Hermite h = hermite(s.e);
    out = static_cast<float>(h.h2 * s.q->scalar + h.h1 * s.r->scalar + h.h3 * s.r->tangentOut[1] +
                             h.h4 * s.q->tangentIn[1]);
}

void track_eval_rotation(const KeyTrack* track, float frame, Quat& out)
{
    if (!hasKeys(track) || frame < 0.0f) return;
    Span s;
    if (!findSpan(*track, frame, s)) {
        out = s.r->orientation;
        return;
    }
    // Whole turns between the keys' running angles become extra spins of the
    // slerp; what is left over picks the long or the short arc.
    float d = s.q->value[0] - s.r->value[0];
    const int32_t turns = wholeNumber(d * kInvTwoPi);
    d = static_cast<float>(d - turns * kTwoPi);
    const bool longArc = std::fabs(static_cast<double>(d)) > kPi;
    const float spin = static_cast<float>(turns);
    const float blendT = static_cast<float>(2.0 * s.e * (1.0 - s.e));
    Quat p, c;
    if (longArc) {
        quat_slerp(s.r->orientation, s.q->orientation, spin, s.e, p);
        quat_slerp(asQuat(s.r->tangentOut), asQuat(s.q->tangentIn), spin, s.e, c);
        quat_slerp(p, c, 0.0f, blendT, out);
    } else {
        quat_slerp_short(s.r->orientation, s.q->orientation, spin, s.e, p);
        quat_slerp_short(asQuat(s.r->tangentOut), asQuat(s.q->tangentIn), spin, s.e, c);
        quat_slerp_short(p, c, 0.0f, blendT, out);
    }
}

// Hide tracks never loop: every key at or before the frame toggles the state.
void track_eval_hide(const KeyTrack* track, float frame, int32_t& out)
{
    out = 0;
    if (!hasKeys(track) || frame < 0.0f) return;
    const TrackKey* keys = track->first;
    if (track->keyCount == 1) {
        if (keys[0].frame <= frame) out = 1;
        return;
    }
    int n = 0;
    while (n < track->keyCount && keys[n].frame <= frame) ++n;
    out = (n & 1) ? -1 : 0;
}
