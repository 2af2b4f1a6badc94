// The dispatch of each visible face to the span filler of its kind, with the
// maps the kind and the render mode choose.
#include "render/dispatch.h"

#include "render/clip.h"
#include "render/fill.h"
#include "render/sampled.h"

namespace {

// Kinds 2 and 4 look their map up by the reflection coordinates: the column
// (reflV) becomes texU and the row (reflU) texV.
void reflectionAsTexture(WorkVertex* polygon, int32_t n)
{
    for (int32_t k = 0; k < n; ++k) {
        polygon[k].texU = polygon[k].reflV;
        polygon[k].texV = polygon[k].reflU;
    }
}

// The environment of kinds 2 to 4: the material's reflection map in Materials
// mode; otherwise the engine's map (kind 2) or the light table (kinds 3, 4).
const MapImage* environmentFor(const RenderFace& face, const MapImage* otherwise)
{
    return RenderMode == renderModeMaterials ? face.reflectionMap : otherwise;
}

// Hands the working polygon to the face's filler. A face whose map is missing
// draws nothing rather than reading through a null map.
void fillFace(DrawBand& band, const RenderFace& face, int32_t n)
{
    switch (face.shading) {
    case shadeFlatColour: fillFlat(band, face, n); break;
    case shadeTexture:
        if (face.primaryMap) fillTexture(band, face, n, face.primaryMap);
        break;
    case shadeEnvironment: {
        const MapImage* env = environmentFor(face, engineReflectionMap);
        if (!env) break;
        reflectionAsTexture(band.polygon, n);
        fillTexture(band, face, n, env);
        break;
    }
    case shadeTextureEnvironment: {
        const MapImage* env = environmentFor(face, LightTable);
        if (face.primaryMap && env) fillTextureEnvironment(band, face, n, face.primaryMap, env);
        break;
    }
    case shadeColourEnvironment: {
        const MapImage* env = environmentFor(face, LightTable);
        if (!env) break;
        reflectionAsTexture(band.polygon, n);
        fillColourEnvironment(band, face, n, env);
        break;
    }
    case shadeTextureBumpReflection:
        if (face.primaryMap && face.reflectionMap && face.bumpMap)
            fillBumpEnvironment(band, face, n, face.primaryMap, face.reflectionMap, face.bumpMap);
        break;
    case shadeTextureBumpLight:
        if (face.primaryMap && LightTable && face.bumpMap)
            fillBumpEnvironment(band, face, n, face.primaryMap, LightTable, face.bumpMap);
        break;
    default: break;
    }
}

}  // namespace

void drawEntry(DrawBand& band, const DepthEntry& entry)
{
    const RenderFace& face = renderFaces[entry.face];
    const int32_t n = prepareWorkPolygon(band, face);
    if (n >= 3) fillFace(band, face, n);
}
