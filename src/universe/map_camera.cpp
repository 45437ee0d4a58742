#include "universe/map_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"

void map_camera::on_create() {
    target_pos = owner().position();
}

void map_camera::SetMaxMin(float min, float max) {
    min_length = min;
    max_length = max;
}

void map_camera::MoveToSystem(const platform::vec3& p) {
    const float height = owner().position().y;
    target_pos = {p.x, height, p.z};
    owner().set_position(target_pos);
}

void map_camera::Zoom(float factor) {
    platform::camera* cam = owner().get<platform::camera>();
    if (!cam || !(factor > 0.0f) || !std::isfinite(factor)) return;
    const float half = glm::radians(std::clamp(cam->fov, min_fov, max_fov)) * 0.5f;
    const float fov = glm::degrees(2.0f * std::atan(std::tan(half) * factor));
    cam->fov = std::clamp(fov, min_fov, max_fov);
}

void map_camera::on_update(float dt) {
    if (input) {
        const auto& touches = input->touches();
        // Touch: the first finger pans. A resting finger stops the camera at
        // once; begun, ended or cancelled keep the last delta for this frame.
        if (touches.empty()) {
            touch_delta = platform::vec3(0.0f);
        } else {
            const platform::touch& t = touches.front();
            // Screen y grows downward while map z grows up the screen, so
            // the map follows the finger in both axes.
            if (t.phase == platform::touch_phase::moved)
                touch_delta = {-t.delta.x, 0.0f, t.delta.y};
            else if (t.phase == platform::touch_phase::stationary)
                touch_delta = platform::vec3(0.0f);
        }

        // Two fingers pinch: spreading them zooms in.
        if (touches.size() >= 2 && touches[0].active() && touches[1].active()) {
            const float d = glm::distance(touches[0].position, touches[1].position);
            if (m_pinch > 0.0f && d > 0.0f) Zoom(m_pinch / d);
            m_pinch = d;
            touch_delta = platform::vec3(0.0f);
        } else {
            m_pinch = 0.0f;
        }
        if (input->wheel().y != 0.0f) Zoom(std::pow(zoom_step, -input->wheel().y));
    }

    target_vector = dt * (touch_delta * sens);
    target_pos += target_vector * move_speed * dt;
    const platform::vec3 at = owner().position();
    owner().set_position({std::clamp(target_pos.x, min_length, max_length), at.y,
                          std::clamp(target_pos.z, min_length, max_length)});
}
