/*
 * Draw shows the values in `sliders`, and a change goes through the matching Set function, which
 * stores it in `sett`, copies it back to `sliders` and calls SaveSettings. SaveSettings writes the
 * preferences and then rescales the sources listed in `auds`. Init has to run first: it loads
 * `sett`, rebuilds `auds` from the scene and fills `sliders`. AddAud and RemoveAuds keep `auds`
 * current afterwards as objects come and go.
 */
#include "hud/settings.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "texts/localizator.h"

namespace skin = platform::skin;

namespace {

// Init takes the presence of this key as the sign that all three numbers were stored, so
// SaveSettings must keep writing them together.
constexpr const char* k_sens_key = "Sens";
constexpr const char* k_music_key = "Music";
constexpr const char* k_sounds_key = "Sounds";
constexpr const char* k_language_key = "Language";

// Infinity gives the fallback too, not the nearest limit. The finite check must come first because
// std::clamp would hand a NaN straight back. With limits 0.01 to 1.0 and fallback 0.1, 5.0 gives
// 1.0 while NaN gives 0.1.
float clamp_finite(float v, float lo, float hi, float fallback) {
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, lo, hi);
}

// A stored value is outside input: keep it in range, fall back when absurd.
Settings sanitize(const Settings& s) {
    // A default Settings supplies the fallbacks. The language is not carried over, so Init must
    // read it after this call.
    Settings d;
    Settings out;
    out.sens = clamp_finite(s.sens, settings::k_min_sens, settings::k_max_sens, d.sens);
    out.music_vol = clamp_finite(s.music_vol, 0.0f, 1.0f, d.music_vol);
    out.sounds_vol = clamp_finite(s.sounds_vol, 0.0f, 1.0f, d.sounds_vol);
    return out;
}

}  // namespace

platform::prefs& settings::prefs_store() const {
    return store ? *store : platform::global_prefs();
}

void settings::Init() {
    platform::prefs& p = prefs_store();
    // Starting from the defaults clears the values of an earlier Init and gives each missing key
    // its fallback.
    sett = Settings{};
    if (p.has_key(k_sens_key)) {
        Settings stored;
        stored.sens = p.get_float(k_sens_key, sett.sens);
        stored.music_vol = p.get_float(k_music_key, sett.music_vol);
        stored.sounds_vol = p.get_float(k_sounds_key, sett.sounds_vol);
        sett = sanitize(stored);
    }
    // Checked against the texts by the controller, which knows them.
    sett.language = p.get_string(k_language_key, "");
    // The volume read here becomes default_vol, the base of all later scaling, so Init expects
    // sources that still have their own unscaled volume.
    auds.clear();
    for (platform::audio_source* a : owner_scene().find_all<platform::audio_source>(true))
        auds.push_back({platform::weak<platform::audio_source>(a), a->volume()});
    // Fills the sliders without calling on_sens, on_language or SaveSettings, so loading writes no
    // preferences.
    LoadSettings(sett);
}

void settings::AddAud(std::span<platform::audio_source* const> sources) {
    for (platform::audio_source* a : sources) {
        if (!a) continue;
        // The unscaled volume must be recorded before the next line changes it. A source at 0.8
        // with sounds_vol 0.5 is kept as 0.8 and set to 0.4.
        auds.push_back({platform::weak<platform::audio_source>(a), a->volume()});
        a->set_volume(a->volume() * sett.sounds_vol);
    }
}

void settings::RemoveAuds(std::span<platform::audio_source* const> sources) {
    for (platform::audio_source* a : sources) {
        // Drops each registration of this source, should it be listed more than once.
        std::erase_if(auds, [a](const AudioData& d) { return d.aud.get() == a; });
    }
    // Registrations of destroyed sources go too; they can never be applied.
    std::erase_if(auds, [](const AudioData& d) { return !d.aud; });
}

void settings::SetSens(float f) {
    // A NaN or infinity leaves the present value in place. The slider then gets the limited value,
    // not the raw input.
    sett.sens = clamp_finite(f, k_min_sens, k_max_sens, sett.sens);
    sliders.sens = sett.sens;
    if (on_sens) on_sens(sett.sens);
    SaveSettings();
}

// No handler is told: PlayMisic reads music_vol when it starts a cue, so a change is heard from
// the next cue on.
void settings::SetMusic(float f) {
    sett.music_vol = clamp_finite(f, 0.0f, 1.0f, sett.music_vol);
    sliders.music_vol = sett.music_vol;
    SaveSettings();
}

// The change becomes audible through SaveSettings, which rescales the registered sources.
void settings::SetSounds(float f) {
    sett.sounds_vol = clamp_finite(f, 0.0f, 1.0f, sett.sounds_vol);
    sliders.sounds_vol = sett.sounds_vol;
    SaveSettings();
}

// Both copies are updated before on_language runs, so a handler that reads the settings sees the
// new choice.
void settings::SetLanguage(std::string_view code) {
    sett.language = std::string(code);
    sliders.language = sett.language;
    if (on_language) on_language(code);
    SaveSettings();
}

void settings::SaveSettings() {
    platform::prefs& p = prefs_store();
    // Empty means no choice was made. Leaving the key unwritten keeps it so, because Init reads a
    // missing key as empty.
    if (!sett.language.empty()) p.set_string(k_language_key, sett.language);
    p.set_float(k_sens_key, sett.sens);
    p.set_float(k_music_key, sett.music_vol);
    p.set_float(k_sounds_key, sett.sounds_vol);
    // A failed write is only logged; the new values stay in force for this run and the volumes are
    // still applied.
    if (!p.save()) platform::log_warning("settings: the preferences could not be written");
    // Runs backwards so that the earliest registration has the last word when a source is listed
    // twice. With sounds_vol 0.5, entries of 0.8 and then 0.4 set 0.2 first and 0.4 last. Working
    // from default_vol keeps repeated saves from shrinking the volume.
    for (auto it = auds.rbegin(); it != auds.rend(); ++it)
        if (platform::audio_source* a = it->aud.get()) a->set_volume(it->default_vol * sett.sounds_vol);
}

namespace {

// One slider row: the label, a slider and the two step buttons. Returns the
// new value when the player changed it.
std::optional<float> slider_row(const std::string& path, std::string_view label, float value, float lo,
                                float hi, float step) {
    std::optional<float> changed;
    skin::text(label, skin::tone::dim);
    const float h = skin::button_height();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // A step stops at the limit: a sensitivity of 0.03 less 0.05 would be -0.02 and becomes 0.01.
    if (skin::button(path + "/less", "-", h)) changed = std::max(lo, value - step);
    ImGui::SameLine();
    // Leaves room for the "+" button, which is h wide, and the gap before it: 300 available, h 40
    // and spacing 8 give a slider of 252.
    ImGui::SetNextItemWidth(std::max(h, ImGui::GetContentRegionAvail().x - h - spacing));
    float v = value;
    // This padding makes the slider as tall as the buttons: with h 40 and a font size of 16 it is
    // 12 above and below. PopStyleVar(2) must match the two pushes.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, (h - ImGui::GetFontSize()) * 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, h * 0.6f);
    // The "##" hides the label but keeps the path as the widget's ID. AlwaysClamp also limits
    // values typed in by keyboard.
    if (ImGui::SliderFloat(("##" + path).c_str(), &v, lo, hi, "%.2f", ImGuiSliderFlags_AlwaysClamp))
        changed = v;
    ImGui::PopStyleVar(2);
    ImGui::SameLine();
    if (skin::button(path + "/more", "+", h)) changed = std::min(hi, value + step);
    return changed;
}

}  // namespace

// Automatic, then every language by its own name; the current choice stands out.
void settings::language_row(const localizator& texts, const std::string& path) {
    skin::text(texts.GetWorld(WorldLabel::language), skin::tone::dim);
    struct choice {
        std::string code;
        std::string label;
    };
    std::vector<choice> choices{{"auto", std::string(texts.GetWorld(WorldLabel::language_auto))}};
    for (std::size_t i = 0; i < texts.localisations().size(); ++i)
        choices.push_back({texts.localisations()[i].lang, std::string(texts.LanguageName(i))});
    // A copy, because SetLanguage changes sliders.language inside the loop below; the remaining
    // buttons of this frame still compare with the old choice.
    const std::string shown = sliders.language.empty() ? "auto" : sliders.language;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float avail = ImGui::GetContentRegionAvail().x;
    // One row where every label fits a third of it, else one button a row.
    float need = 0.0f;
    for (const choice& c : choices)
        need =
            std::max(need, ImGui::CalcTextSize(c.label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x);
    const float n = static_cast<float>(choices.size());
    // All buttons share one width, so the widest label decides. Three choices needing 90 each with
    // spacing 8 take 286: they fit in 300, but in 280 they are stacked.
    const bool one_row = need * n + spacing * (n - 1.0f) <= avail;
    const float w = one_row ? (avail - spacing * (n - 1.0f)) / n : avail;
    // Draw works out the height of the list before it calls this method, so the count takes effect
    // in the next frame.
    m_language_rows = one_row ? 0 : static_cast<int>(choices.size()) - 1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0 && one_row) ImGui::SameLine();
        const choice& c = choices[i];
        if (skin::button(path + "/" + c.code, c.label, w,
                         c.code == shown ? skin::tone::accent : skin::tone::normal) &&
            c.code != shown)
            SetLanguage(c.code);
    }
}

void settings::Draw(const localizator& texts, std::string_view path, const std::function<void()>& on_close) {
    const std::string base = std::string(path) + "/window";
    skin::modal_backdrop(std::string(path) + "/backdrop", 0.5f);
    if (skin::begin_panel(base, {0.5f, 0.5f}, {0.5f, 0.5f}, skin::panel_width(0.86f, 520.0f),
                          skin::panel_style::modal)) {
        skin::centred(texts.GetWorld(WorldLabel::settings), skin::tone::normal, 1.3f);
        ImGui::Spacing();
        // The rows scroll when the screen is too short for all of them; the
        // title and Close stay in view.
        const ImGuiStyle& st = ImGui::GetStyle();
        const float row = ImGui::GetTextLineHeightWithSpacing() + skin::button_height() + st.ItemSpacing.y;
        // Four rows are the three sliders and the language label with its first line of buttons.
        // With row 70, button 40, spacing 8 and two more language lines this is 280 + 96 = 376.
        const float rows_h = 4.0f * row + m_language_rows * (skin::button_height() + st.ItemSpacing.y);
        const float room = platform::ui::screen_size().y - platform::ui::band_height() -
                           ImGui::GetCursorPosY() - skin::button_height() - 4.0f * st.WindowPadding.y -
                           2.0f * st.ItemSpacing.y;
        // At least one row stays visible even if `room` is tiny or negative: of 376 wanted, a room
        // of 300 gives 300 and a room of 50 gives one row of 70.
        ImGui::BeginChild("rows", ImVec2(0.0f, std::max(row, std::min(rows_h, room))));
        if (auto f = slider_row(base + "/sens", texts.GetWorld(WorldLabel::look_sensitivity), sliders.sens,
                                k_min_sens, k_max_sens, 0.05f))
            SetSens(*f);
        if (auto f = slider_row(base + "/music", texts.GetWorld(WorldLabel::music_volume), sliders.music_vol,
                                0.0f, 1.0f, 0.1f))
            SetMusic(*f);
        if (auto f = slider_row(base + "/sounds", texts.GetWorld(WorldLabel::sounds_volume),
                                sliders.sounds_vol, 0.0f, 1.0f, 0.1f))
            SetSounds(*f);
        language_row(texts, base + "/language");
        ImGui::EndChild();
        ImGui::Spacing();
        if (skin::button(base + "/close", texts.GetWorld(WorldLabel::close), 0.0f, skin::tone::accent) &&
            on_close)
            on_close();
    }
    // Called whether or not begin_panel returned true, so it must stay outside the if.
    skin::end_panel();
}

std::vector<platform::audio_source*> audio_sources_of(platform::object& o) {
    return o.get_all_in_children<platform::audio_source>(true);
}
