#pragma once
// The skin: how every game screen (HUD, settings, notifications, item
// screens) lays out and colours its panels on top of the engine's touch
// style. Sizes follow ui::scale() and the screen, so a 540x960 phone window
// and a 1280x720 desktop both get finger-sized targets (ui::min_touch_px)
// and readable text. Call these only inside the UI frame. ImGui types stay
// out of this header.

#include <cstdint>
#include <string_view>

#include "platform/math.h"

namespace platform::skin {

enum class tone { normal, accent, warning, good, dim };

// Colours of the skin, RGBA 0..1.
platform::vec4 colour(tone t);

// Colours of the screens' own drawing (cells, lines and figures), RGBA 0..1,
// or packed as ImGui packs them (IM_COL32) for a draw list. In pairs of what a cell,
// line or figure shows: an inventory cell and a tech slot (fill and rim),
// either under the pointer, a cell's count badge, the "+" of an empty cell;
// an ingredient count held or not, a recipe whose ingredients are held or
// not, a tree unit already open or on offer, a price the player can pay or
// not.
enum class swatch {
    cell_fill,
    cell_rim,
    slot_fill,
    slot_rim,
    rim_hovered,
    badge,
    badge_text,
    empty_mark,
    enough,
    lacking,
    ready,
    unready,
    owned,
    offered,
    affordable,
    unaffordable,
};
platform::vec4 colour(swatch s);
std::uint32_t packed(swatch s);

// Height of a standard button in pixels: the UI's touch minimum (9 mm).
float button_height();
// Width for a panel that should take `share` of the screen's narrow side,
// never wider than `max_px` (unscaled) so desktop windows stay compact.
float panel_width(float share, float max_px);

// A borderless, unmovable panel anchored at `anchor01` (0..1 of the screen
// below the banner band; of the band itself in the band layer) with `pivot`
// (0..1 of the panel). width 0: fit the content. Always pair
// with end_panel(), whatever begin_panel returned.
enum class panel_style { card, glass, clear, modal, warning };
bool begin_panel(std::string_view id, platform::vec2 anchor01, platform::vec2 pivot, float width = 0.0f,
                 panel_style style = panel_style::card);
// A screen window such as the inventory, in the touch style's own colours,
// in the room below `top` pixels (screen_room: its usable height): `size`
// in pixels (height 0: fit the content), never more than 96% of the
// screen's width or the room's height, its `pivot01` at the same fraction
// of the room; it scrolls what does not fit. `behind`: stays behind the
// windows opened over it, which hide what lies under them. Pair with
// end_panel().
bool begin_screen(std::string_view id, platform::vec2 size, platform::vec2 pivot01, float top, bool behind);
float screen_room(float top);
// A line of figures (the money panel) centred at `top` pixels from the top
// edge; touches pass through it. Pair with end_panel().
void begin_top_strip(std::string_view id, float top);
void end_panel();

// A full-screen dimming layer that swallows touches behind a modal panel.
void modal_backdrop(std::string_view id, float alpha = 0.55f);

// Buttons by panel path (ui::button) in the skin's sizes. width 0: the
// panel's full content width.
bool button(std::string_view path, std::string_view label, float width = 0.0f, tone t = tone::normal);
// A square icon-sized button (a glyph such as "⚙").
bool round_button(std::string_view path, std::string_view glyph);

// Text helpers.
void title(std::string_view text, float size = 1.6f);
void text(std::string_view text, tone t = tone::normal);
void wrapped(std::string_view text, tone t = tone::normal);
void centred(std::string_view text, tone t = tone::normal, float size = 1.0f);
// One line of at most `max_width` pixels: shrunk to a floor, then cut with
// an ellipsis (a long press shows it whole). Narrower text takes its own
// width, so panels that fit their content still fit it. `centre`: centred
// in the content region.
void fitted(std::string_view where, std::string_view text, float max_width, tone t = tone::normal,
            float size = 1.0f, bool centre = false);
// A balance chip: a coloured dot, the label, the value.
void chip(std::string_view label, std::string_view value, tone dot);

// Multiplies the alpha of everything drawn until pop_alpha (fades).
void push_alpha(float alpha);
void pop_alpha();

}  // namespace platform::skin
