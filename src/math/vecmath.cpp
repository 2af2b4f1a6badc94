#include "math/vecmath.h"

#include "math/elementary.h"

#include <cmath>

// Sums and products are formed in double and converted once, when a float is
// stored. Values the maths keeps in single precision on purpose ("float
// intermediates") are held in float variables. Every matrix or quaternion
// result is built in a local and copied out last, so `out` may alias an input.

namespace {

// The right angle the logarithms use when their arctangent would divide by zero.
const float kRightAngle = 1.5707964f;

// Slerp weights shared by quat_slerp and quat_slerp_short; c is the cosine
// between the two ends (already made non-negative by the short form).
void slerpWeights(float c, float spin, float t, double& k0, double& k1)
{
    if (1.0 - std::fabs(static_cast<double>(c)) < 0.000001) {
        k0 = 1.0 - t;
        k1 = t;
        return;
    }
    const float theta = static_cast<float>(num_acos(static_cast<double>(c)));
    const float s = static_cast<float>(num_sin(static_cast<double>(theta)));
    const float phi = static_cast<float>((spin * kPi + theta) * t);
    const double invS = 1.0 / static_cast<double>(s);
    const float w0 = static_cast<float>(num_sin(static_cast<double>(theta) - phi) * invS);
    const float w1 = static_cast<float>(num_sin(static_cast<double>(phi)) * invS);
    k0 = w0;
    k1 = w1;
}

void blend(const Quat& a, const Quat& b, double k0, double k1, Quat& out)
{
    Quat r;
    r.w = static_cast<float>(k0 * a.w + k1 * b.w);
    r.x = static_cast<float>(k0 * a.x + k1 * b.x);
    r.y = static_cast<float>(k0 * a.y + k1 * b.y);
    r.z = static_cast<float>(k0 * a.z + k1 * b.z);
    out = r;
}

}  // namespace

void mat_identity(Matrix34& out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = (i == j) ? 1.0f : 0.0f;
}

void mat_mul(const Matrix34& a, const Matrix34& b, Matrix34& out)
{
    Matrix34 r;
    for (int i = 0; i < 3; ++i) {
        const double a0 = a.m[i][0], a1 = a.m[i][1], a2 = a.m[i][2];
        for (int j = 0; j < 3; ++j) r.m[i][j] = static_cast<float>(a0 * b.m[0][j] + a1 * b.m[1][j] + a2 * b.m[2][j]);
        r.m[i][3] = static_cast<float>(a0 * b.m[0][3] + a1 * b.m[1][3] + a2 * b.m[2][3] + a.m[i][3]);
    }
    out = r;
}

void mat_translate(double tx, double ty, double tz, const Matrix34& m, Matrix34& out)
{
    Matrix34 r = m;
    for (int i = 0; i < 3; ++i)
        r.m[i][3] = static_cast<float>(m.m[i][0] * tx + m.m[i][1] * ty + m.m[i][2] * tz + m.m[i][3]);
    out = r;
}

void mat_scale(double sx, double sy, double sz, Matrix34& out)
{
    mat_identity(out);
    out.m[0][0] = static_cast<float>(sx);
    out.m[1][1] = static_cast<float>(sy);
    out.m[2][2] = static_cast<float>(sz);
}

void mat_transform_point(const Matrix34& m, const Vec3d& in, Vec3d& out)
{
    Vec3d r;
    r.x = m.m[0][0] * in.x + m.m[0][1] * in.y + m.m[0][2] * in.z + m.m[0][3];
    r.y = m.m[1][0] * in.x + m.m[1][1] * in.y + m.m[1][2] * in.z + m.m[1][3];
    r.z = m.m[2][0] * in.x + m.m[2][1] * in.y + m.m[2][2] * in.z + m.m[2][3];
    out = r;
}

// Re-expresses a file-frame transform in the engine frame (file y and z
// exchanged): columns 1 and 2 swap in every row, then rows 1 and 2 swap.
void mat_swap_yz(Matrix34& m)
{
    for (int i = 0; i < 3; ++i) {
        const float t = m.m[i][1];
        m.m[i][1] = m.m[i][2];
        m.m[i][2] = t;
    }
    for (int j = 0; j < 4; ++j) {
        const float t = m.m[1][j];
        m.m[1][j] = m.m[2][j];
        m.m[2][j] = t;
    }
}

// Each row of m is an axis vector; row i of the result is that axis divided by
// its squared length (no transpose), the translation column kept as it is.
// A zero-length row yields the identity and returns 1.
int mat_invert_axes(const Matrix34& m, Matrix34& out)
{
    Matrix34 r;
    for (int i = 0; i < 3; ++i) {
        const double x = m.m[i][0], y = m.m[i][1], z = m.m[i][2];
        const double s = x * x + y * y + z * z;
        if (s == 0.0) {
            mat_identity(out);
            return 1;
        }
        const float inv = static_cast<float>(1.0 / s);
        r.m[i][0] = static_cast<float>(x * inv);
        r.m[i][1] = static_cast<float>(y * inv);
        r.m[i][2] = static_cast<float>(z * inv);
        r.m[i][3] = m.m[i][3];
    }
    out = r;
    return 0;
}

void quat_identity(Quat& out)
{
    out = Quat{1.0f, 0.0f, 0.0f, 0.0f};
}

void quat_swap_yz(Quat& q)
{
    const float t = q.y;
    q.y = q.z;
    q.z = t;
}

// The axis is used as given, not normalised.
void quat_from_axis_angle(float angle, float x, float y, float z, Quat& out)
{
    const double h = angle * 0.5;
    const float s = static_cast<float>(num_sin(h));
    Quat r;
    r.w = static_cast<float>(num_cos(h));
    r.x = static_cast<float>(static_cast<double>(x) * s);
    r.y = static_cast<float>(static_cast<double>(y) * s);
    r.z = static_cast<float>(static_cast<double>(z) * s);
    out = r;
}

// Hamilton product: as rotations, b is applied first, then a.
void quat_mul(const Quat& a, const Quat& b, Quat& out)
{
    const double aw = a.w, ax = a.x, ay = a.y, az = a.z;
    const double bw = b.w, bx = b.x, by = b.y, bz = b.z;
    Quat r;
    r.w = static_cast<float>(aw * bw - ax * bx - ay * by - az * bz);
    r.x = static_cast<float>(aw * bx + ax * bw + ay * bz - az * by);
    r.y = static_cast<float>(aw * by + ay * bw + az * bx - ax * bz);
    r.z = static_cast<float>(aw * bz + az * bw + ax * by - ay * bx);
    out = r;
}

float quat_dot(const Quat& a, const Quat& b)
{
    return static_cast<float>(static_cast<double>(a.w) * b.w + static_cast<double>(a.x) * b.x +
                              static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z);
}

float quat_norm(const Quat& q)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    return static_cast<float>(std::sqrt(w * w + x * x + y * y + z * z));
}

// No guard against a zero norm: the result is then infinite or NaN.
float quat_cos_angle(const Quat& a, const Quat& b)
{
    const double inv = 1.0 / (static_cast<double>(quat_norm(b)) * quat_norm(a));
    return static_cast<float>(quat_dot(a, b) * inv);
}

void quat_scale(const Quat& q, float s, Quat& out)
{
    Quat r;
    r.w = static_cast<float>(static_cast<double>(q.w) * s);
    r.x = static_cast<float>(static_cast<double>(q.x) * s);
    r.y = static_cast<float>(static_cast<double>(q.y) * s);
    r.z = static_cast<float>(static_cast<double>(q.z) * s);
    out = r;
}

void quat_normalize(const Quat& q, Quat& out)
{
    quat_scale(q, static_cast<float>(1.0 / quat_norm(q)), out);
}

// A squared norm of exactly 1 skips the division, so a unit quaternion's
// inverse is its exact conjugate.
void quat_inverse(const Quat& q, Quat& out)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double n = w * w + x * x + y * y + z * z;
    const float h = (n == 1.0) ? 1.0f : static_cast<float>(1.0 / n);
    Quat r;
    r.w = static_cast<float>(w * h);
    r.x = static_cast<float>(-x * h);
    r.y = static_cast<float>(-y * h);
    r.z = static_cast<float>(-z * h);
    out = r;
}

void quat_unit_inverse(const Quat& q, Quat& out)
{
    Quat r;
    quat_normalize(q, r);
    r.x = -r.x;
    r.y = -r.y;
    r.z = -r.z;
    out = r;
}

// Exponential of the vector part; w is ignored.
void quat_exp(const Quat& q, Quat& out)
{
    const double x = q.x, y = q.y, z = q.z;
    const float theta = static_cast<float>(std::sqrt(x * x + y * y + z * z));
    const double s = (theta > 0.0f) ? num_sin(static_cast<double>(theta)) / theta : 1.0;
    Quat r;
    r.w = static_cast<float>(num_cos(static_cast<double>(theta)));
    r.x = static_cast<float>(x * s);
    r.y = static_cast<float>(y * s);
    r.z = static_cast<float>(z * s);
    out = r;
}

// The vector part is multiplied by the angle, not divided by its length: for
// the one use (w = 0, unit axis) this gives the right angle times the axis.
void quat_log(const Quat& q, Quat& out)
{
    const double x = q.x, y = q.y, z = q.z;
    const float len = static_cast<float>(std::sqrt(x * x + y * y + z * z));
    const double theta = (q.w != 0.0f) ? num_atan(static_cast<double>(len) / q.w) : static_cast<double>(kRightAngle);
    Quat r;
    r.w = 0.0f;
    r.x = static_cast<float>(x * theta);
    r.y = static_cast<float>(y * theta);
    r.z = static_cast<float>(z * theta);
    out = r;
}

// Logarithm of a^-1 * b. The one-argument arctangent makes a negative cosine
// give a negative angle, so the result always describes the shorter arc.
void quat_log_ratio(const Quat& a, const Quat& b, Quat& out)
{
    Quat inv;
    quat_inverse(a, inv);
    Quat p;
    quat_mul(inv, b, p);
    const double px = p.x, py = p.y, pz = p.z;
    const float len = static_cast<float>(std::sqrt(px * px + py * py + pz * pz));
    const float c = quat_cos_angle(a, b);
    double g = (c != 0.0f) ? num_atan(static_cast<double>(len) / c) : static_cast<double>(kRightAngle);
    if (len != 0.0f) g = g / len;
    Quat r;
    r.w = 0.0f;
    r.x = static_cast<float>(px * g);
    r.y = static_cast<float>(py * g);
    r.z = static_cast<float>(pz * g);
    out = r;
}

// Each unit of spin adds half a turn of the quaternion arc, one extra full
// revolution of the rotation.
void quat_slerp(const Quat& a, const Quat& b, float spin, float t, Quat& out)
{
    double k0, k1;
    slerpWeights(quat_dot(a, b), spin, t, k0, k1);
    blend(a, b, k0, k1, out);
}

// As quat_slerp, but towards -b when a and b lie in opposite hemispheres.
void quat_slerp_short(const Quat& a, const Quat& b, float spin, float t, Quat& out)
{
    float c = quat_dot(a, b);
    double sign = 1.0;
    if (c < 0.0f) {
        c = -c;
        sign = -1.0;
    }
    double k0, k1;
    slerpWeights(c, spin, t, k0, k1);
    blend(a, b, k0, k1 * sign, out);
}

// Rotation of column vectors by q; a non-unit q gives a scaled, skewed matrix.
void quat_to_matrix(const Quat& q, Matrix34& out)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float wx = static_cast<float>(static_cast<double>(q.w) * x2);
    const float wy = static_cast<float>(static_cast<double>(q.w) * y2);
    const float wz = static_cast<float>(static_cast<double>(q.w) * z2);
    const float xx = static_cast<float>(static_cast<double>(q.x) * x2);
    const float xy = static_cast<float>(static_cast<double>(q.x) * y2);
    const float xz = static_cast<float>(static_cast<double>(q.x) * z2);
    const float yy = static_cast<float>(static_cast<double>(q.y) * y2);
    const float yz = static_cast<float>(static_cast<double>(q.y) * z2);
    const float zz = static_cast<float>(static_cast<double>(q.z) * z2);
    Matrix34 r;
    r.m[0][0] = static_cast<float>(1.0 - (static_cast<double>(yy) + zz));
    r.m[0][1] = static_cast<float>(static_cast<double>(xy) - wz);
    r.m[0][2] = static_cast<float>(static_cast<double>(xz) + wy);
    r.m[0][3] = 0.0f;
    r.m[1][0] = static_cast<float>(static_cast<double>(xy) + wz);
    r.m[1][1] = static_cast<float>(1.0 - (static_cast<double>(xx) + zz));
    r.m[1][2] = static_cast<float>(static_cast<double>(yz) - wx);
    r.m[1][3] = 0.0f;
    r.m[2][0] = static_cast<float>(static_cast<double>(xz) - wy);
    r.m[2][1] = static_cast<float>(static_cast<double>(yz) + wx);
    r.m[2][2] = static_cast<float>(1.0 - (static_cast<double>(xx) + yy));
    r.m[2][3] = 0.0f;
    out = r;
}
