// The lighting effect's lights: the list of placed lights and the ambient light they add to.
#pragma once

#include <vector>

struct LightSource {
    float x = 0, y = 0, elevation = 0;
    float red = 1, green = 1, blue = 1;
    float intensity = 1;
};

struct AmbientLight {
    float red = 0, green = 0, blue = 0;
    float exposure = 0;
};

extern std::vector<LightSource> lights;
extern AmbientLight ambient_light;

// Empties the list; the ambient light 0.3 in each channel at exposure 1.
void init_lights();
