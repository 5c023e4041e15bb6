#include "effects/filters/Lights.h"

std::vector<LightSource> lights;
AmbientLight ambient_light;

void init_lights() {
    lights.clear();
    ambient_light = AmbientLight{0.3f, 0.3f, 0.3f, 1.0f};
}
