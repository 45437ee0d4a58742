#pragma once
// natification_service: the one place that tells the player, over every
// other screen, that something could not be done (alerts), was gained (item
// banners, blueprint windows) or where they now are (the place banner).
//
// Alerts, item banners and blueprint windows are first-in first-out queues
// whose head is on screen; an alert never waits twice in its queue. Alerts
// and item banners end on the service's own clock (alert_time, item_time),
// not on an animation of their panel, so a hidden panel can never stall a
// queue. Blueprint windows end only when the player closes them. The place
// banner has no queue: a new one replaces the texts of the one shown, and it
// hides itself after place_time.
//
// Alerts, item banners and the place banner share the UI's reserved band
// along the top of the screen, one at a time: an alert first, then an item
// banner, then the place banner; the ones waiting behind it do not age. The
// blueprint window is a dialog, drawn in the modal layer.
//
// Keep the service on an object that stays active for the whole run (it
// steps its clocks in on_update). Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "items/item_catalogue.h"
#include "platform/scene.h"
#include "save/notification_enums.h"
#include "save/planet_enums.h"
#include "save/save_enums.h"

class localizator;
class sound_manager;

// One item banner. The queue owns it until it has been shown and removed.
struct AddItemNatifData {
    AddItemNatifData() = default;
    AddItemNatifData(std::string name, std::string amount, std::optional<item_ref> icon)
        : item_name(std::move(name)), ico(icon), count(std::move(amount)) {}

    std::string item_name;
    std::optional<item_ref> ico;
    std::string count;  // as the caller wants it shown ("12")
};

struct BlueprintNatifData {
    std::string b_name;
    std::optional<item_ref> ico;
};

class natification_service final : public platform::component {
public:
    // How long the head of each queue stays on screen, seconds.
    float alert_time = 2.6f;
    float item_time = 2.2f;
    float place_time = 4.0f;

    const localizator* texts = nullptr;
    platform::weak<sound_manager> sounds;
    const item_catalogue* catalogue = nullptr;  // icon colours; may be null

    std::vector<AlertType> alerts_stack;
    std::vector<AddItemNatifData> add_items_stack;
    std::vector<BlueprintNatifData> add_blueprintd_stack;

    // What each panel shows. `time` counts seconds since it was shown.
    struct alert_view {
        bool shown = false;
        std::string text;
        float time = 0.0f;
    } alert;
    struct item_view {
        bool shown = false;
        AddItemNatifData data;
        float time = 0.0f;
    } item;
    struct blueprint_view {
        bool shown = false;
        BlueprintNatifData data;
    } blueprint;
    struct place_view {
        bool shown = false;
        bool atmosphere_shown = false;
        std::string place_name;  // the kind of place
        std::string name;
        std::string atmosphere;  // set also when the line is hidden
        float time = 0.0f;
        // What the texts are made from, again on every draw.
        PlaceInfoType kind = PlaceInfoType::planet;
        AtmosphereType atm = AtmosphereType::none;
        std::optional<PlanetObjectType> object;  // a special place names its kind
    } place;

    void ShowAlert(AlertType t);
    void AlertEnd();
    void AddItemToInventoryNatif(AddItemNatifData i);
    void ShowAddItemNatifEnd();
    void AddBlueprintNatif(BlueprintNatifData d);
    // The blueprint window's close button; always clicks.
    void CloseAddBlueprintNatif();
    void ShowPlaceInfo(PlaceInfoType t, std::string_view n, AtmosphereType atm);
    void PlayerOnPlanetPlace(PlanetObjectType t);

    void on_update(float dt) override;
    // Which banner has the band now.
    enum class band_banner { none, alert, item, place };
    band_banner InBand() const;

    // The four panels (inside the UI frame). The blueprint window's close
    // button is "<path>/bluprint_natif/window/close".
    void Draw(std::string_view path);

private:
    void refresh_texts();
    void show_first_alert();
    void show_first_item();
    void show_first_blueprint();
};
