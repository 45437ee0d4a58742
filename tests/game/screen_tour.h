/*
 * Builds a list of named cases, each a pair of functions that bring a screen up and take it down
 * again on the `driver` passed to them. The driver calls the controller directly where it can and
 * otherwise presses UI paths, running frames until a path shows. Cases run in list order on one
 * game and one driver: the block-deleting and base-terminal cases count on the base that the
 * block-building case founds, and the shipyard cases share one terminal.
 */
#pragma once
// Every screen a game on foot can show, each opened and closed through the
// controller: one list for the layout test, the language-switch test and the
// window screenshots, so a new screen added here is checked by all of them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bases/base_building.h"
#include "bases/base_object.h"
#include "game/main_gui.h"
#include "hud/natification_service.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "player/character.h"
#include "ship_editor/ship_build_terminal.h"
#include "universe/space_map.h"

namespace screen_tour {

// What a screen needs to be opened: the controller and a way to run frames
// (headless or in a window).
struct driver {
    main_gui& mg;
    // Runs one frame per call; `press` counts its wait in these calls, not in seconds.
    std::function<void()> frame;
    // Null until `yard` first runs, then kept for the driver's life. The driver doesn't delete it.
    ship_build_terminal* terminal = nullptr;

    // Presses `path` once it shows: a base's windows wait for the store's
    // answer, which takes its own time. One that never shows is not pressed.
    void press(const std::string& path) {
        // Stops as soon as the path shows, so a window that is already up costs no waiting; 60
        // frames is the limit. The check is repeated after the loop because the loop also ends
        // when that limit runs out. The two frames after the press let the UI act on it before the
        // next step looks for its own path.
        for (int i = 0; i < 60 && !platform::ui::shown(path); ++i) frame();
        if (!platform::ui::shown(path)) return;
        platform::ui::press(path);
        frame();
        frame();
    }
    // A shipyard terminal beside the player, as a station's deck has one.
    ship_build_terminal& yard() {
        // Built on the first call only, at the place where the player stands then, so the player
        // must be on foot by that time. Later shipyard cases, and a second pass in another
        // language, get the same terminal back.
        if (!terminal) {
            platform::object& spot = mg.owner_scene().create("yard");
            spot.set_position(mg.GetCurPlayer()->owner().position());
            terminal = &CreateShipBuildTerminal(mg.owner_scene(), spot, platform::vec3(0.0f),
                                                platform::identity_rotation(), {0.0f, 0.0f, 12.0f}, nullptr);
        }
        return *terminal;
    }
};

// `close` must undo enough of `open` for the next case to start, since nothing resets the game in
// between.
struct screen_case {
    // Also becomes part of a screenshot's file name, with spaces and commas turned into
    // underscores: "writing a message, too long" gives "writing_a_message__too_long". Keep names
    // distinct after that change.
    std::string name;
    std::function<void(driver&)> open;
    std::function<void(driver&)> close;
    // The base screens wait on the store's answers.
    bool uses_store = false;
};

// The list is built once, on the first call, and shared by reference. The functions hold no game
// state; they get the driver as an argument, so one list serves any number of games.
inline const std::vector<screen_case>& every_screen() {
    static const std::vector<screen_case> screens = [] {
        std::vector<screen_case> s = {
            {"settings", [](driver& d) { d.mg.OpenSettings(); }, [](driver& d) { d.mg.CloseSettings(); }},
            {"inventory", [](driver& d) { d.mg.OpenInventory(); }, [](driver& d) { d.mg.CloseInventory(); }},
            {"item info",
             [](driver& d) {
                 d.mg.OpenInventory();
                 // With no first item to press, this gives up after 60 frames and the plain
                 // inventory stays up.
                 d.press("inventory/items/items/list/0");
             },
             [](driver& d) { d.mg.CloseInventory(); }},
            {"crafting list", [](driver& d) { d.mg.OpenCraftingList(); },
             [](driver& d) { d.mg.CloseInventory(); }},
            {"crafting",
             [](driver& d) {
                 d.mg.OpenCraftingList();
                 d.press("inventory/create_item_list/window/scroll/list/0");
             },
             [](driver& d) { d.mg.CloseInventory(); }},
            {"star map", [](driver& d) { d.mg.OpenSpaceMap(); }, [](driver& d) { d.mg.CloseSpaceMap(); }},
            {"system window",
             [](driver& d) {
                 d.mg.OpenSpaceMap();
                 space_map* map = d.mg.star_map_view();
                 const int cur = map->model().IndexOfSeed(d.mg.game_save->cur_system_seed);
                 for (int i = 0; i < static_cast<int>(map->model().systems().size()); ++i) {
                     // Opens the first system that has an object on the map and isn't the current
                     // one. If the current index is 0 and system 1 has no object, system 2 is
                     // tried next.
                     if (space_system* ss = map->SystemObject(i); ss && i != cur) {
                         d.mg.OpenSystemInfo(*ss);
                         break;
                     }
                 }
             },
             [](driver& d) { d.mg.CloseSpaceMap(); }},
            {"banners over the inventory",
             [](driver& d) {
                 d.mg.OpenInventory();
                 d.mg.natifications()->ShowAlert(AlertType::ship_not_awalable);
                 // Raised after the inventory is open, so they show over it. `close` shuts only
                 // the inventory and leaves the banners alone.
                 d.mg.natifications()->AddItemToInventoryNatif({"Beryllium", "20", std::nullopt});
                 d.mg.ShowPlaceInfo(PlaceInfoType::planet, "Kepler-22b", AtmosphereType::toxic, "p");
             },
             [](driver& d) { d.mg.CloseInventory(); }},
            {"place banner on foot",
             [](driver& d) {
                 d.mg.ShowPlaceInfo(PlaceInfoType::planet, "Kepler-22b", AtmosphereType::toxic, "p");
             },
             [](driver&) {}},
            {"new blueprint",
             [](driver& d) {
                 d.mg.natifications()->AddBlueprintNatif({"Jet engine", {}});
             },
             [](driver& d) { d.press("natifications/bluprint_natif/window/close"); }},
            {"unreadable save", [](driver& d) { d.mg.save_damaged = true; },
             [](driver& d) { d.mg.save_damaged = false; }},
            {"founding a base", [](driver& d) { d.mg.OpenBaseBuilding(); },
             [](driver& d) { d.press("base_building/create_base/window/no"); }, true},
            {"building a block",
             [](driver& d) {
                 d.mg.OpenBaseBuilding();
                 // Founds a base under the name already offered, then picks the first block. If a
                 // base exists and these windows don't show, both presses are skipped and the
                 // block is still picked.
                 d.press("base_building/create_base/window/yes");
                 d.press("base_building/base_name/window/create");
                 d.press("base_building/chose_block/window/scroll/list/0");
             },
             [](driver& d) { d.mg.CloseBuilding(); }, true},
            {"deleting blocks",
             [](driver& d) {
                 d.mg.OpenBaseBuilding();
                 // Goes straight to the block list with no founding step, so it must come after
                 // the case that creates the base.
                 d.press("base_building/chose_block/window/scroll/list/0");
                 d.mg.OpenDeleting();
             },
             [](driver& d) { d.mg.CloseBuilding(); }, true},
            {"base terminal",
             [](driver& d) {
                 // Without a current base nothing is opened.
                 if (base_object* b = d.mg.bases()->GetCurBase()) d.mg.bases()->OpenBasePoint(*b);
             },
             [](driver& d) { d.mg.bases()->CloseBasePoint(); }, true},
            {"writing a message, too long",
             [](driver& d) {
                 d.mg.StartCreateMessage();
                 // 251 characters, one more than each stored message in the next case.
                 d.mg.MessageInput(std::string(251, 'w'));
             },
             [](driver& d) { d.mg.CloseSendMessage(); }},
            {"own messages, the most there may be",
             [](driver& d) {
                 auto& own = d.mg.GetGameSave()->my_messages;
                 // Adds a full `max_messages_count` of messages to whatever is already there, with
                 // ids "Msg00", "Msg01" and so on.
                 for (int i = 0; i < d.mg.max_messages_count; ++i) {
                     auto m = std::make_shared<MessageData>();
                     m->id = "Msg0" + std::to_string(i);
                     m->message = std::string(250, 'm');
                     own.push_back(m);
                 }
                 d.mg.StartCreateMessage();
                 d.mg.OpenMessageList();
             },
             [](driver& d) {
                 d.mg.CloseMessageList();
                 d.mg.CloseMaxMessageWindow();
                 // Empties the whole list, not just the messages added here; otherwise a second
                 // pass would pile another full set on top.
                 d.mg.GetGameSave()->my_messages.clear();
             }},
            {"shipyard", [](driver& d) { d.mg.OpenSpaceshipBuilding(d.yard()); },
             [](driver& d) { d.press("ship_editor/close"); }},
            {"shipyard part lists",
             [](driver& d) {
                 d.mg.OpenSpaceshipBuilding(d.yard());
                 d.press("ship_editor/load");
                 d.press("ship_editor/load/0");
                 d.press("ship_editor/tab/wing");
             },
             [](driver& d) { d.press("ship_editor/close"); }},
            {"shipyard placing a part",
             [](driver& d) {
                 d.mg.OpenSpaceshipBuilding(d.yard());
                 d.press("ship_editor/load");
                 d.press("ship_editor/load/0");
                 d.press("ship_editor/part/0");
                 d.press("ship_editor/mirror");
             },
             [](driver& d) {
                 // Leaves the part being placed before closing the editor.
                 d.press("ship_editor/part/back");
                 d.press("ship_editor/close");
             }},
        };
        // The trees open through their people in a game; here straight from the controller.
        for (int category = 0; category < 5; ++category)
            s.push_back({"tech tree category " + std::to_string(category),
                         [category](driver& d) {
                             // `category` is captured by value, because the loop has ended by the
                             // time this runs.
                             d.mg.OpenTechTree();
                             d.press("tech_tree/category/" + std::to_string(category));
                         },
                         [](driver& d) { d.mg.CloseInventory(); }});
        s.push_back({"building tree", [](driver& d) { d.mg.OpenBuildingTree(); },
                     [](driver& d) { d.mg.CloseInventory(); }});
        return s;
    }();
    return screens;
}

}  // namespace screen_tour
