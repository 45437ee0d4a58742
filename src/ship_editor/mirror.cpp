#include "ship_editor/mirror.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

platform::mat4 part_pose::matrix() const {
    return glm::translate(platform::mat4(1.0f), position) * glm::mat4_cast(rotation) *
           glm::scale(platform::mat4(1.0f), scale);
}

part_pose MirrorPose(const part_pose& p, const platform::vec3& mirror_axies) {
    const float len = glm::length(mirror_axies);
    if (!(len > 1e-6f)) return p;
    const platform::vec3 n = mirror_axies / len;
    // The axis of the part whose sign flips: the mirror axis's largest component.
    int a = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(n[i]) > std::abs(n[a])) a = i;
    const glm::mat3 h = glm::mat3(1.0f) - 2.0f * glm::outerProduct(n, n);
    glm::mat3 flip(1.0f);
    flip[a][a] = -1.0f;
    // H·R·S = (H·R·F)·(F·S): H·R·F has determinant +1, a rotation.
    const glm::mat3 r = h * glm::mat3_cast(p.rotation) * flip;
    part_pose out;
    out.position = h * p.position;
    platform::quat q = glm::normalize(glm::quat_cast(r));
    if (q.w < 0.0f) q = -q;  // one sign for one rotation: equal poses store equal numbers
    out.rotation = q;
    out.scale = p.scale;
    out.scale[a] = -out.scale[a];
    return out;
}
