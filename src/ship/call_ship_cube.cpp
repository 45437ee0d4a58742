#include "ship/call_ship_cube.h"

#include <algorithm>

void call_ship_cube::PaintToColor(const platform::vec4& c) {
    color = c;
    for (const auto& w : rends) {
        platform::mesh_renderer* r = w.get();
        if (!r) continue;
        for (size_t i = 0; i < r->material_count(); ++i)
            if (platform::material* m = r->get_material(i)) m->set_color("_Color", c);
    }
}

void call_ship_cube::repaint() {
    PaintToColor(CanCall() ? k_call_ship_green : k_call_ship_red);
}

void call_ship_cube::SetInWater(bool w) {
    if (w == underwater) return;
    underwater = w;
    repaint();
}

void call_ship_cube::on_trigger_enter(platform::object& other) {
    colls.emplace_back(&other);
    can_call = false;
    repaint();
}

void call_ship_cube::on_trigger_exit(platform::object& other) {
    const auto it = std::ranges::find_if(colls, [&other](const auto& w) { return w.get() == &other; });
    if (it != colls.end()) colls.erase(it);
    // An entry whose object is gone has left too (its exit came while it was
    // being destroyed, when its handle may already read empty).
    std::erase_if(colls, [](const auto& w) { return !w; });
    can_call = colls.empty();
    repaint();
}
