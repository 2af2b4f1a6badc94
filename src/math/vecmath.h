// Vectors, 3x4 matrices and quaternions: the engine's small linear-algebra kit.
// Owns the types Matrix34, Quat and Vec3d and the mat_/quat_ operations on them.
// Every operation forms sums and products in double precision and converts only
// when it stores a float; outputs may alias inputs (results go through a temporary).
#pragma once

// π to the twelve digits every angle conversion of the engine uses. Deliberately
// short of the double nearest π: the angles of existing scenes and of the user
// camera turn into exactly the floats their pictures were made with.
constexpr double kPi = 3.14159265359;

// Three rows of four floats; columns 0..2 the linear part, column 3 the translation.
// Acts on column vectors: p'[i] = m[i][0]*x + m[i][1]*y + m[i][2]*z + m[i][3].
struct Matrix34 {
    float m[3][4];
};

// Unit quaternion, scalar part first.
struct Quat {
    float w, x, y, z;
};

struct Vec3d {
    double x, y, z;
};

void mat_identity(Matrix34& out);
void mat_mul(const Matrix34& a, const Matrix34& b, Matrix34& out);
void mat_translate(double tx, double ty, double tz, const Matrix34& m, Matrix34& out);
void mat_scale(double sx, double sy, double sz, Matrix34& out);
void mat_transform_point(const Matrix34& m, const Vec3d& in, Vec3d& out);
void mat_swap_yz(Matrix34& m);
int mat_invert_axes(const Matrix34& m, Matrix34& out);

void quat_identity(Quat& out);
void quat_swap_yz(Quat& q);
void quat_from_axis_angle(float angle, float x, float y, float z, Quat& out);
void quat_mul(const Quat& a, const Quat& b, Quat& out);
float quat_dot(const Quat& a, const Quat& b);
float quat_norm(const Quat& q);
float quat_cos_angle(const Quat& a, const Quat& b);
void quat_scale(const Quat& q, float s, Quat& out);
void quat_normalize(const Quat& q, Quat& out);
void quat_inverse(const Quat& q, Quat& out);
void quat_unit_inverse(const Quat& q, Quat& out);
void quat_exp(const Quat& q, Quat& out);
void quat_log(const Quat& q, Quat& out);
void quat_log_ratio(const Quat& a, const Quat& b, Quat& out);
void quat_slerp(const Quat& a, const Quat& b, float spin, float t, Quat& out);
void quat_slerp_short(const Quat& a, const Quat& b, float spin, float t, Quat& out);
void quat_to_matrix(const Quat& q, Matrix34& out);
