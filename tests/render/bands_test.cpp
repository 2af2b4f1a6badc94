// Cutting the bands from the culling histograms: whatever the costs, the bands
// cover the rows 0 .. height - 1 once, in order, and a band gets fewer rows
// where the faces crowd.
#include <gtest/gtest.h>

#include "render/bands.h"
#include "render/state.h"

namespace {

struct CutCase {
    const char* name;
    int32_t height;
    int32_t bands;
    int32_t first, end, columns;  // one face, several times over, or none (end 0)
    int32_t faces;
};

const CutCase cutCases[] = {
    {"empty frame", 480, 8, 0, 0, 0, 0},
    {"one row tall", 1, 7, 0, 1, 640, 100},
    {"fewer rows than bands", 5, 16, 1, 4, 20, 10},
    {"odd height, faces in the middle", 61, 6, 20, 35, 50, 1000},
    {"all at the bottom row", 480, 4, 479, 480, 640, 500},
    {"tall screen", 4000, 30, 0, 4000, 1, 3},
};

TEST(Bands, CoverEveryRowOnceInOrder)
{
    for (const CutCase& c : cutCases) {
        SCOPED_TRACE(c.name);
        for (int32_t s = 0; s < 3; ++s) clearRowCosts(sliceRowCosts[s]);
        for (int32_t f = 0; f < c.faces; ++f) addFaceCost(sliceRowCosts[f % 3], c.first, c.end, c.columns, c.height);
        cutBands(3, c.bands, c.height);
        EXPECT_GE(bandCount, 1);
        EXPECT_LE(bandCount, c.bands);
        EXPECT_EQ(bandRows[0], 0);
        EXPECT_EQ(bandRows[bandCount], c.height);
        for (int32_t k = 0; k < bandCount; ++k) EXPECT_LE(bandRows[k], bandRows[k + 1]);
    }
}

TEST(Bands, CrowdedRowsGetNarrowBands)
{
    // Many faces in rows 200 .. 239 of 480: of four bands, the middle cuts fall
    // inside those rows, and the first and last bands take the empty rest.
    for (int32_t s = 0; s < 2; ++s) clearRowCosts(sliceRowCosts[s]);
    for (int32_t f = 0; f < 4000; ++f) addFaceCost(sliceRowCosts[f % 2], 200, 240, 32, 480);
    cutBands(2, 4, 480);
    EXPECT_GE(bandCount, 2);
    for (int32_t k = 1; k < bandCount; ++k) {
        EXPECT_GE(bandRows[k], 195) << k;
        EXPECT_LE(bandRows[k], 242) << k;
    }
}

}  // namespace

// The row cost learnt from the bands' times: towards the true ratio of what a
// row and a face cost, by an eighth of the way, never past half or twice the
// current cost nor out of its range, and unchanged when the bands cannot tell
// the two apart or the fit makes no sense.
TEST(Bands, RowCostLearntFromTheBandsTimes)
{
    struct Case {
        const char* what;
        double rowNs, faceNs;  // what the bands' times are made of
        bool sameMix;          // every band the same mix of rows and faces
        double current, expected;
    } cases[] = {
        {"a true cost of 10 from 8", 10, 1, false, 8, 8.25},
        {"a true cost of 6 from 8", 6, 1, false, 8, 7.75},
        {"far above: twice at most", 100, 1, false, 8, 9},
        {"far below: half at most", 1, 10, false, 8, 7.5},
        {"never above the range", 1000, 1, false, maxRowCost, maxRowCost},
        {"never below it", 1, 1000, false, minRowCost, minRowCost},
        {"one mix of rows and faces", 10, 1, true, 8, 8},
        {"rows that cost nothing or less", -1, 1, false, 8, 8},
    };
    for (const Case& c : cases) {
        int64_t rows[6], faces[6], times[6];
        for (int32_t k = 0; k < 6; ++k) {
            rows[k] = 1000 * (k + 1);
            faces[k] = c.sameMix ? 500 * (k + 1) : 9000 - 1000 * k;
            times[k] =
                static_cast<int64_t>(c.rowNs * static_cast<double>(rows[k]) + c.faceNs * static_cast<double>(faces[k]));
        }
        EXPECT_NEAR(fitRowCost(rows, faces, times, 6, c.current), c.expected, 1e-6) << c.what;
    }
    // A band of no time (one with no rows) is left out of the fit.
    const int64_t rows[] = {1000, 2000, 0, 3000}, faces[] = {3000, 2000, 0, 1000};
    const int64_t times[] = {13000, 22000, 0, 31000};
    EXPECT_NEAR(fitRowCost(rows, faces, times, 4, 8), 8.25, 1e-6);
}
