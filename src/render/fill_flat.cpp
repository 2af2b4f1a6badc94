// The flat colour filler: every pixel of the polygon gets the face's colour, or
// its 50 % blend with the frame buffer; with the depth buffer it interpolates
// 1/z along the edges and depth across the spans.
#include <emmintrin.h>

#include <algorithm>

#include "render/edge.h"
#include "render/fill.h"

// Without depth buffer a span is one colour fill, four pixels per store, or
// one blend pass.
static void fillColourSpan(const PolygonWalk& walk, const Span& span, uint32_t colour)
{
    uint32_t* frame = frameRow(span) + span.x;
    const int32_t count = span.count;
    if (walk.writeMode == writeOpaque) {
        // Stores may overlap, as every one writes the same colour: a span of 1
        // to 3 pixels takes three single stores (first, middle, last), a longer
        // one four-pixel stores with the last ending at the span's end.
        if (count < 4) {
            frame[0] = colour;
            frame[count >> 1] = colour;
            frame[count - 1] = colour;
            return;
        }
        const __m128i four = _mm_set1_epi32(static_cast<int32_t>(colour));
        for (int32_t k = 0; k + 4 < count; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + k), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + count - 4), four);
        return;
    }
    for (int32_t k = 0; k < count; ++k) frame[k] = blendPixel(colour, frame[k]);
}

// An opaque run behind the depth test: the colour is one value, so the run
// is tested and written without a scratch run of colours. Depth 65536 z per
// pixel, stepped and tested unsigned, as every depth-tested run is.
static inline void depthTestColour(uint32_t* __restrict frame, uint32_t* __restrict depth, int32_t m, uint32_t d,
                                   uint32_t dd, uint32_t colour)
{
    for (int32_t k = 0; k < m; ++k, d += dd) {
        const uint32_t nearer = 0u - static_cast<uint32_t>(d < depth[k]);  // all ones when drawn
        frame[k] = (colour & nearer) | (frame[k] & ~nearer);
        depth[k] = (d & nearer) | (depth[k] & ~nearer);
    }
}

static void writeColourRun(const PolygonWalk& walk, const SpanRuns& runs, const ScratchRun& colours, uint32_t colour)
{
    uint32_t* frame = runs.frame + runs.x;
    uint32_t* depth = runs.depth + runs.x;
    const uint32_t d = static_cast<uint32_t>(runs.from[attrInvZ]);
    const uint32_t dd = static_cast<uint32_t>(runs.delta[attrInvZ]);
    if (runs.length == spanLength)
        depthTestColour(frame, depth, spanLength, d, dd, colour);
    else if (runs.x + ((runs.length + 3) & ~3) <= walk.width)
        depthTestGroups(frame, depth, colours, runs.length, d, dd);
    else
        depthTestColour(frame, depth, runs.length, d, dd, colour);
}

void fillFlat(DrawBand& band, const RenderFace& face, int32_t n)
{
    PolygonWalk walk;
    if (!depthTesting()) {
        if (!beginPolygon(walk, band, face, n, leftEdgePlain)) return;
        RowCursor row = rowCursor(walk, leftEdgePlain);
        do {
            Span span;
            if (rowSpan(walk, row, span, leftEdgePlain)) fillColourSpan(walk, span, face.colour);
        } while (nextRow(walk, row, leftEdgePlain));
        return;
    }
    if (!beginPolygon(walk, band, face, n, leftEdgeDepth)) return;
    RowCursor row = rowCursor(walk, leftEdgeDepth);
    ScratchRun colours;
    std::fill_n(colours, spanLength, face.colour);
    do {
        Span span;
        if (!rowSpan(walk, row, span, leftEdgeDepth)) continue;
        SpanRuns runs;
        beginRuns(walk, span, runs, leftEdgeDepth);
        if (walk.writeMode == writeDepth) {
            while (nextRun(walk, runs, leftEdgeDepth)) writeColourRun(walk, runs, colours, face.colour);
            continue;
        }
        while (nextRun(walk, runs, leftEdgeDepth)) commitRun(walk, runs, colours);
    } while (nextRow(walk, row, leftEdgeDepth));
}
