// What the renderer's own files share and nobody above it sees: the one
// float-to-integer conversion of the frame loop, and whether this frame is
// drawn in bands (which culling, the sort and the drawing each ask).
#pragma once
#include <cstdint>

// Float-to-integer conversion truncating toward zero, as every conversion of the
// frame loop does. A plain cast is undefined outside the 32-bit range, so values
// beyond it saturate and NaN gives the most negative value (what the processor's
// own truncating conversion yields): a vertex with a non-finite depth then counts
// as behind the near limit.
inline int32_t truncateToInt(double v)
{
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    return v > 0 ? INT32_MAX : INT32_MIN;
}

// Sets a byte flag that several workers may set at the same time, as a relaxed
// atomic store (the compilers' builtin: std::atomic_ref is missing from some C++
// libraries the page is built with).
inline void setSharedFlag(uint8_t& flag)
{
    __atomic_store_n(&flag, static_cast<uint8_t>(1), __ATOMIC_RELAXED);
}

// The entries' rows are 16-bit: taller screens are drawn on one thread.
constexpr int32_t maxBandedHeight = 65535;
// True when drawVisibleFaces draws in bands (more than one worker).
bool drawingInBands();

// The frame's steps from culling to drawing as stages of one hand-out, when it
// is drawn in bands (render/stages.cpp joins them). Each prepare function
// runs on the handing-out thread before the hand-out and sets the item count
// of its first stage; a stage of one item is a step for one thread.
// The frame's start: the projection's slices (none when the projection was
// made whole on the handing-out thread).
extern int32_t projectStageSlices;
void prepareProjectStages();
void projectStage(int32_t slice);
// The depth buffer's clear in depthStageParts parts, when it is cleared whole
// on the workers (clearDepthBuffer).
extern int32_t depthStageParts;
void depthStage(int32_t part);
// The clears of a frame drawn in bands, band by band: each band's thread fills
// its rows with the colour behind the scene and clears their depths just
// before it draws them, while the rows go into its cache. prepareBandClears
// runs before the hand-out and returns how many buffers a row's clear writes
// (none for a black background without the depth buffer: presentation has
// cleared the frame buffer).
int32_t prepareBandClears();
void clearBandRows(int32_t first, int32_t end);
// Culling: its slices; then, once their entries are closed up (on the one
// thread that begins the next stage), their cost histograms added up in parts;
// then the bands cut from the sums (one item, which only the drawing waits
// for; render/stages.cpp runs the sums beside the sort's first level, and the
// last of them to finish makes the cut).
extern int32_t cullStageSlices, costStageParts;
void prepareCullStages();
void cullSliceStage(int32_t slice);
void closeCullSlices();
void addCostsStage(int32_t part);
void cutBandsStage(int32_t);
// Vertex normals and reflection coordinates: one item per object of the table
// (none in Plain mode).
extern int32_t normalStageObjects;
void prepareNormalStages();
void normalsStage(int32_t object);
void reflectionStage(int32_t object);
// The depth sort: its top partitions, level by level (sortLevelStages
// levels at most, the first begun by beginSortStages on the list's range, the
// others by beginSortLevel), each level a stage of its ranges partitioned
// whole, its large ranges' blocks counted and the ranges the level before
// left to be sorted whole, then two stages of the large ranges' partition
// (begun by beginSortLocate, then its swaps); then the ranges the last level
// left, sorted each on its own (begun by beginSortTasks). Each beginning sets
// the counts.
constexpr int32_t sortLevelStages = 7;
extern int32_t sortLevelItems, sortLocateItems, sortSwapItems, sortStageTasks;
void beginSortStages(int32_t first, int32_t last);
void beginSortLevel();
void beginSortLocate();
void beginSortTasks();
void sortLevelStage(int32_t item);
void sortLocateStage(int32_t item);
void sortSwapStage(int32_t chunk);
void sortTaskStage(int32_t task);
// Drawing: the entries' bands marked slice by slice, then one item per band
// (bandCount, which culling's last step sets).
extern int32_t markStageSlices;
void prepareDrawStages();
void markStage(int32_t slice);
void drawBandStage(int32_t band);
