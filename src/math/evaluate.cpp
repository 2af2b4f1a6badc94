/*
 * Gives the shared projection values their storage; scales and screen centre start at zero.
 */
#include "math/evaluate.h"

Matrix34 viewMatrix;
Matrix34 userRotation;
double projScaleX, projScaleY;
int32_t projDistance = 600;
int32_t nearLimit = 10;
double screenCentreX, screenCentreY;

void buildViewTransform() {}
void evaluateScene() {}
void morphObjects(float) {}
