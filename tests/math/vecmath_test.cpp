#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/vecmath.h"

namespace {

Matrix34 rows(float r0[4], float r1[4], float r2[4])
{
    Matrix34 m;
    for (int j = 0; j < 4; ++j) {
        m.m[0][j] = r0[j];
        m.m[1][j] = r1[j];
        m.m[2][j] = r2[j];
    }
    return m;
}

// Two matrices with no symmetry, so a product taken in the wrong order or read
// from a half-written output shows.
Matrix34 sampleA()
{
    float r0[4] = {0.6f, -0.8f, 0.1f, 5.0f};
    float r1[4] = {0.8f, 0.6f, -0.3f, -2.0f};
    float r2[4] = {0.2f, 0.4f, 0.9f, 7.5f};
    return rows(r0, r1, r2);
}

Matrix34 sampleB()
{
    float r0[4] = {1.5f, 0.25f, -0.75f, 3.0f};
    float r1[4] = {-0.5f, 2.0f, 0.125f, 1.0f};
    float r2[4] = {0.3f, -1.25f, 1.0f, -4.0f};
    return rows(r0, r1, r2);
}

bool sameBits(const Matrix34& a, const Matrix34& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const Quat& a, const Quat& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectQuatNear(const Quat& got, const Quat& want, float tol)
{
    EXPECT_NEAR(got.w, want.w, tol);
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

Quat rotation(float angle, float x, float y, float z)
{
    Quat q;
    quat_from_axis_angle(angle, x, y, z, q);
    return q;
}

Quat negated(const Quat& q)
{
    return Quat{-q.w, -q.x, -q.y, -q.z};
}

}  // namespace

TEST(MatMul, OutputMayAliasEitherInput)
{
    const Matrix34 a = sampleA();
    const Matrix34 b = sampleB();
    Matrix34 separate;
    mat_mul(a, b, separate);

    Matrix34 intoA = a;
    mat_mul(intoA, b, intoA);
    EXPECT_TRUE(sameBits(intoA, separate));

    Matrix34 intoB = b;
    mat_mul(a, intoB, intoB);
    EXPECT_TRUE(sameBits(intoB, separate));

    Matrix34 square;
    mat_mul(a, a, square);
    Matrix34 self = a;
    mat_mul(self, self, self);
    EXPECT_TRUE(sameBits(self, square));
}

TEST(MatMul, AppliesSecondOperandFirst)
{
    // a translates by (1, 2, 3), b scales by 2: a·b takes (1, 1, 1) to (3, 4, 5).
    Matrix34 a;
    mat_identity(a);
    mat_translate(1, 2, 3, a, a);
    Matrix34 b;
    mat_scale(2, 2, 2, b);
    Matrix34 ab;
    mat_mul(a, b, ab);
    Vec3d p{1, 1, 1};
    mat_transform_point(ab, p, p);
    EXPECT_EQ(p.x, 3.0);
    EXPECT_EQ(p.y, 4.0);
    EXPECT_EQ(p.z, 5.0);
}

TEST(MatTranslate, TranslatesBeforeTheLinearPart)
{
    // m·T(t) with m = scale (2, 3, 4) and a translation of its own.
    Matrix34 m;
    mat_scale(2, 3, 4, m);
    m.m[0][3] = 10.0f;
    Matrix34 out;
    mat_translate(1, 2, 3, m, out);
    EXPECT_EQ(out.m[0][3], 12.0f);
    EXPECT_EQ(out.m[1][3], 6.0f);
    EXPECT_EQ(out.m[2][3], 12.0f);
    EXPECT_EQ(out.m[0][0], 2.0f);
    EXPECT_EQ(out.m[1][1], 3.0f);
    EXPECT_EQ(out.m[2][2], 4.0f);
}

TEST(MatTransformPoint, InPlaceMatchesSeparateOutput)
{
    const Matrix34 a = sampleA();
    const Vec3d in{1.25, -3.5, 100.0};
    Vec3d separate;
    mat_transform_point(a, in, separate);
    Vec3d p = in;
    mat_transform_point(a, p, p);
    EXPECT_EQ(p.x, separate.x);
    EXPECT_EQ(p.y, separate.y);
    EXPECT_EQ(p.z, separate.z);
    // Stored in double: the exact double sum, not a float rounding of it.
    const double wantX = double(0.6f) * 1.25 + double(-0.8f) * -3.5 + double(0.1f) * 100.0 + 5.0;
    EXPECT_EQ(separate.x, wantX);
}

TEST(MatSwapYz, ExchangesColumnsThenRowsAndUndoesItself)
{
    Matrix34 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = float(10 * i + j);
    const Matrix34 original = m;
    mat_swap_yz(m);
    const float want[3][4] = {{0, 2, 1, 3}, {20, 22, 21, 23}, {10, 12, 11, 13}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], want[i][j]) << i << "," << j;
    mat_swap_yz(m);
    EXPECT_TRUE(sameBits(m, original));
}

TEST(MatInvertAxes, DividesEachAxisByItsSquaredLength)
{
    struct Case {
        const char* name;
        float in[3][4];
        int result;
        float want[3][4];
    };
    const Case cases[] = {
        {"scaled axes",
         {{2, 0, 0, 1}, {0, 4, 0, 2}, {0, 0, 0.5f, 3}},
         0,
         {{0.5f, 0, 0, 1}, {0, 0.25f, 0, 2}, {0, 0, 2, 3}}},
        {"no transpose",
         {{0, 2, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}},
         0,
         {{0, 0.5f, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}}},
        {"first row zero",
         {{0, 0, 0, 9}, {0, 4, 0, 2}, {0, 0, 0.5f, 3}},
         1,
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
        {"last row zero after good rows",
         {{2, 0, 0, 1}, {0, 4, 0, 2}, {0, 0, 0, 3}},
         1,
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
        {"negative zero row",
         {{2, 0, 0, 1}, {-0.0f, -0.0f, -0.0f, 2}, {0, 0, 1, 3}},
         1,
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    };
    for (const Case& c : cases) {
        Matrix34 in;
        std::memcpy(in.m, c.in, sizeof in.m);
        Matrix34 out;
        std::memset(&out, 0x7f, sizeof out);
        EXPECT_EQ(mat_invert_axes(in, out), c.result) << c.name;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(out.m[i][j], c.want[i][j]) << c.name << " " << i << "," << j;
        // In place gives the same.
        EXPECT_EQ(mat_invert_axes(in, in), c.result) << c.name;
        EXPECT_TRUE(sameBits(in, out)) << c.name;
    }
}

TEST(QuatMul, HamiltonProductAndAliasing)
{
    // i·j = k and j·i = −k.
    const Quat i{0, 1, 0, 0};
    const Quat j{0, 0, 1, 0};
    Quat ij;
    quat_mul(i, j, ij);
    EXPECT_TRUE(sameBits(ij, Quat{0, 0, 0, 1}));
    Quat ji;
    quat_mul(j, i, ji);
    EXPECT_TRUE(sameBits(ji, Quat{0, 0, 0, -1}));

    const Quat a{0.3f, -0.5f, 0.7f, 0.1f};
    const Quat b{-0.2f, 0.9f, 0.4f, -0.6f};
    Quat separate;
    quat_mul(a, b, separate);
    Quat intoA = a;
    quat_mul(intoA, b, intoA);
    EXPECT_TRUE(sameBits(intoA, separate));
    Quat intoB = b;
    quat_mul(a, intoB, intoB);
    EXPECT_TRUE(sameBits(intoB, separate));
}

TEST(QuatInverse, ConjugateOverSquaredNormWithSignedZeros)
{
    struct Case {
        Quat in;
        Quat want;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, {1, -0.0f, -0.0f, -0.0f}},
        {{2, 0, 0, 0}, {0.5f, -0.0f, -0.0f, -0.0f}},
        {{0, 0, 0, -2}, {0, -0.0f, -0.0f, 0.5f}},
        {{0.6f, 0.8f, 0, 0}, {0.6f, -0.8f, -0.0f, -0.0f}},
    };
    for (const Case& c : cases) {
        Quat out;
        quat_inverse(c.in, out);
        EXPECT_FLOAT_EQ(out.w, c.want.w);
        EXPECT_FLOAT_EQ(out.x, c.want.x);
        EXPECT_FLOAT_EQ(out.y, c.want.y);
        EXPECT_FLOAT_EQ(out.z, c.want.z);
        EXPECT_EQ(std::signbit(out.x), std::signbit(c.want.x));
        EXPECT_EQ(std::signbit(out.y), std::signbit(c.want.y));
        EXPECT_EQ(std::signbit(out.z), std::signbit(c.want.z));
    }
    // A unit quaternion whose squared norm is exactly 1 gives its exact conjugate.
    Quat out;
    quat_inverse(Quat{1, 0, 0, 0}, out);
    EXPECT_TRUE(sameBits(out, Quat{1, -0.0f, -0.0f, -0.0f}));
    quat_unit_inverse(Quat{2, 0, 0, 0}, out);
    EXPECT_TRUE(sameBits(out, Quat{1, -0.0f, -0.0f, -0.0f}));
}

TEST(QuatToMatrix, RotatesColumnVectors)
{
    struct Case {
        const char* name;
        float angle, ax, ay, az;
        Vec3d in, want;
    };
    const Case cases[] = {
        {"half turn about y", 3.14159265359f, 0, 1, 0, {1, 0, 0}, {-1, 0, 0}},
        {"quarter turn about z takes x to y", 1.5707964f, 0, 0, 1, {1, 0, 0}, {0, 1, 0}},
        {"quarter turn about x takes y to z", 1.5707964f, 1, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {"quarter turn about y takes z to x", 1.5707964f, 0, 1, 0, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        Matrix34 m;
        quat_to_matrix(rotation(c.angle, c.ax, c.ay, c.az), m);
        EXPECT_EQ(m.m[0][3], 0.0f);
        EXPECT_EQ(m.m[1][3], 0.0f);
        EXPECT_EQ(m.m[2][3], 0.0f);
        Vec3d out;
        mat_transform_point(m, c.in, out);
        EXPECT_NEAR(out.x, c.want.x, 1e-6) << c.name;
        EXPECT_NEAR(out.y, c.want.y, 1e-6) << c.name;
        EXPECT_NEAR(out.z, c.want.z, 1e-6) << c.name;
    }
    expectQuatNear(rotation(3.14159265359f, 0, 1, 0), Quat{0, 0, 1, 0}, 1e-7f);
}

TEST(QuatSlerp, EndsAndNearBranch)
{
    const Quat a = rotation(0.3f, 0, 0, 1);
    const Quat b = rotation(1.9f, 0.6f, 0.8f, 0);
    Quat out;
    quat_slerp(a, b, 0, 0, out);
    expectQuatNear(out, a, 1e-6f);
    quat_slerp(a, b, 0, 1, out);
    expectQuatNear(out, b, 1e-6f);
    // Halfway lies on the arc: unit length and equally far from both ends.
    quat_slerp(a, b, 0, 0.5f, out);
    EXPECT_NEAR(quat_norm(out), 1.0f, 1e-6f);
    EXPECT_NEAR(quat_dot(out, a), quat_dot(out, b), 1e-6f);

    // Equal ends take the linear branch and return a unchanged.
    quat_slerp(a, a, 0, 0.37f, out);
    EXPECT_TRUE(sameBits(out, a));
    quat_slerp_short(a, a, 0, 0.37f, out);
    EXPECT_TRUE(sameBits(out, a));
}

TEST(QuatSlerp, OppositeEnds)
{
    const Quat a = rotation(0.8f, 0, 1, 0);
    const Quat minusA = negated(a);
    Quat out;
    // The shorter arc from a to −a stays at a: a at t = 0 and −(−a) at t = 1.
    quat_slerp_short(a, minusA, 0, 0, out);
    EXPECT_TRUE(sameBits(out, a));
    quat_slerp_short(a, minusA, 0, 1, out);
    EXPECT_TRUE(sameBits(out, a));
    // The plain slerp runs all the way to −a.
    quat_slerp(a, minusA, 0, 1, out);
    expectQuatNear(out, minusA, 0.0f);

    // b in the opposite hemisphere: the short form interpolates towards −b.
    const Quat b = negated(rotation(1.2f, 0, 1, 0));
    quat_slerp_short(a, b, 0, 1, out);
    expectQuatNear(out, negated(b), 1e-6f);
    quat_slerp(a, b, 0, 1, out);
    expectQuatNear(out, b, 1e-6f);
}

TEST(QuatSlerp, SpinAddsHalfTurnsOfTheArc)
{
    // With one spin, t = 1 lands on −b (the same rotation, one revolution on),
    // and t = 0.5 is half a turn of the arc past the plain midpoint.
    const Quat a{1, 0, 0, 0};
    const Quat b = rotation(1.0f, 0, 0, 1);
    Quat out;
    quat_slerp(a, b, 1, 1, out);
    expectQuatNear(out, negated(b), 1e-6f);
    quat_slerp(a, b, 1, 0.5f, out);
    // Quaternion arc angle (π + 0.5)/2 from a about z.
    const float half = float((3.14159265359 + 0.5) * 0.5);
    expectQuatNear(out, Quat{std::cos(half), 0, 0, std::sin(half)}, 1e-6f);
}

TEST(QuatLogRatio, DescribesTheShorterArc)
{
    // From identity to a rotation of 1.2 about z: half the angle about z.
    Quat out;
    quat_log_ratio(Quat{1, 0, 0, 0}, rotation(1.2f, 0, 0, 1), out);
    expectQuatNear(out, Quat{0, 0, 0, 0.6f}, 1e-6f);

    struct Case {
        Quat a, b;
    };
    const Case cases[] = {
        {rotation(0.4f, 0, 1, 0), rotation(2.5f, 0.6f, 0, 0.8f)},
        {rotation(-1.0f, 1, 0, 0), rotation(3.0f, 0, 0, 1)},
        {rotation(0.2f, 0, 0, 1), rotation(0.25f, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        Quat plain, flipped;
        quat_log_ratio(c.a, c.b, plain);
        quat_log_ratio(c.a, negated(c.b), flipped);
        expectQuatNear(flipped, plain, 1e-6f);
        // exp of the log, applied after a, gives back b (up to sign).
        Quat step, back;
        quat_exp(plain, step);
        quat_mul(c.a, step, back);
        EXPECT_NEAR(std::fabs(quat_dot(back, c.b)), 1.0f, 1e-5f);
    }
}

TEST(QuatLogExp, RightAngleAndZeroVector)
{
    // w = 0: the vector part is multiplied by the right angle, not normalised.
    Quat out;
    quat_log(Quat{0, 0, 1, 0}, out);
    EXPECT_TRUE(sameBits(out, Quat{0, 0, 1.5707964f, 0}));
    quat_log(Quat{0, 0, 0, 2}, out);
    EXPECT_TRUE(sameBits(out, Quat{0, 0, 0, 2 * 1.5707964f}));

    // The w of the input is ignored; a zero vector part gives the identity.
    quat_exp(Quat{5, 0, 0, 0}, out);
    EXPECT_TRUE(sameBits(out, Quat{1, 0, 0, 0}));
    quat_exp(Quat{0, 0, 0.6f, 0}, out);
    expectQuatNear(out, rotation(1.2f, 0, 1, 0), 1e-7f);
}

TEST(QuatNorm, CosAngleIgnoresLengthAndNormalizeMakesUnit)
{
    const Quat a{0.3f, -0.5f, 0.7f, 0.1f};
    const Quat b{-0.2f, 0.9f, 0.4f, -0.6f};
    Quat a2, b3;
    quat_scale(a, 2, a2);
    quat_scale(b, 3, b3);
    EXPECT_NEAR(quat_cos_angle(a2, b3), quat_cos_angle(a, b), 1e-6f);
    EXPECT_NEAR(quat_cos_angle(a, a), 1.0f, 1e-6f);

    Quat n;
    quat_normalize(Quat{0, 3, 0, 4}, n);
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    EXPECT_FLOAT_EQ(quat_norm(Quat{0, 3, 0, 4}), 5.0f);
}
