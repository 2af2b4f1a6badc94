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
        const __m128i four = _mm_set1_epi32(static_cast<int32_t>(colour));
        int32_t k = 0;
        for (; k + 4 <= count; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + k), four);
        for (; k < count; ++k) frame[k] = colour;
        return;
    }
    for (int32_t k = 0; k < count; ++k) frame[k] = blendPixel(colour, frame[k]);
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
        while (nextRun(walk, runs, leftEdgeDepth)) commitRun(walk, runs, colours);
    } while (nextRow(walk, row, leftEdgeDepth));
}
