#pragma once
// World math in the game's conventions: left-handed, Y up, +Z forward, +X
// right, quaternions stored (x, y, z, w), angles in degrees at the API unless
// a name says radians, clockwise front faces. Only the renderer converts to GL.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using vec4 = glm::vec4;
using dvec3 = glm::dvec3;
using quat = glm::quat;  // glm::quat(w, x, y, z) constructor; memory order x, y, z, w
using mat4 = glm::mat4;
using dmat4 = glm::dmat4;

}  // namespace platform
