// The scalar reference noise, compiled here with the game's own flags so the
// noise benchmark compares like with like.
#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>
