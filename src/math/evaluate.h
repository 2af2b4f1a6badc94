// Per-frame scene evaluation: the view transform of the active camera, the node
// hierarchy with its tracks at the current frame, morphing, and the transform,
// near test and projection of every vertex. Owns the projection values.
#pragma once
#include <cstdint>

#include "math/vecmath.h"

extern Matrix34 viewMatrix;     // world to camera, this frame
extern Matrix34 userRotation;   // user camera rotation; rebuilt only while it is active
extern double projScaleX, projScaleY;
extern int32_t projDistance;    // 600
extern int32_t nearLimit;       // 10: a vertex is projected when its integer depth is at least this
extern double screenCentreX, screenCentreY;

void buildViewTransform();
void evaluateScene();
void morphObjects(float frame);
