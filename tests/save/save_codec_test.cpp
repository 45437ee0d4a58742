/*
 * Checks the save codec from both sides: what write_save produces must read back the same, and
 * bytes made elsewhere must load or be refused with an error that says where. Round-trip tests
 * start from sample games and compare dumps, bytes and object identity. The refusal tests build
 * files record by record through file(), game_with_item() and list(), or damage a written one. In
 * a hand-made file object 1 is the root, ids must agree between references and the records that
 * follow, and member values come in the order of the declared names.
 */
#include "save/save_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "save/nrbf_writer.h"
#include "save/save_dump.h"
#include "save_samples.h"

namespace {

using save::nrbf::binary_type;
using save::nrbf::member_type;
using save::nrbf::primitive_type;

// Writes and reads back in memory. A failed read is reported here but still returns null, since
// EXPECT does not stop the test, so callers assert the result before using it.
std::unique_ptr<GameSave> round_trip(const GameSave& g) {
    auto r = save::read_save(save::write_save(g));
    EXPECT_TRUE(r.game) << r.error;
    return std::move(r.game);
}

// Hand-made files: a header, a library under any name, the body, the end.
std::vector<std::uint8_t> file(const std::function<void(save::nrbf::writer&)>& body) {
    save::nrbf::writer w;
    // The header names object 1 as the root and id 2 goes to the library, so bodies number their
    // objects 1, 3 and up.
    w.header(1);
    w.library(2, "SomeOtherLibrary, Version=9.9.9.9");
    body(w);
    w.message_end();
    return std::move(w.bytes());
}

constexpr std::int32_t k_lib = 2;
// Declared type of a member that holds a list. The element's library is SomeOtherLibrary here
// while list() writes X in the record itself, so a file loads only if the reader tolerates the
// difference.
member_type list_of(const char* element) {
    static std::vector<std::string> names;  // views must outlive the write
    names.push_back(std::string("System.Collections.Generic.List`1[[") + element + ", SomeOtherLibrary]]");
    return {binary_type::system_class, primitive_type::none, names.back(), 0};
}
member_type class_type(std::string_view name) {
    return {binary_type::class_type, primitive_type::none, name, k_lib};
}
const member_type k_int{binary_type::primitive, primitive_type::int32, {}, 0};

// A list object `id` whose items array `id + 1` holds `n` elements written by `elements`.
void list(save::nrbf::writer& w, std::int32_t id, std::string_view element, std::int32_t n,
          const std::function<void()>& elements) {
    static const std::string_view names[] = {"_items", "_size", "_version"};
    // Both names are stored before a view is taken, because a push_back may move the strings. The
    // last entry is then the array type, such as Item[].
    static std::vector<std::string> storage;
    storage.push_back(std::string("System.Collections.Generic.List`1[[") + std::string(element) + ", X]]");
    storage.push_back(std::string(element) + "[]");
    const member_type types[] = {class_type(storage.back()), k_int, k_int};
    w.class_with_members_and_types(id, storage[storage.size() - 2], names, types, -1);
    // The three values follow the order of names: a forward reference to the array, the size n,
    // and version 0. The array record comes after, so id + 1 must be free: list 3 takes ids 3 and
    // 4, list 6 takes 6 and 7.
    w.member_reference(id + 1);
    w.int32(n);
    w.int32(0);
    w.binary_array(id + 1, n, class_type(element));
    elements();
}

// GameSave { inventorys: [ InventoryData { inventory: [ <item written by `item`> ] } ] }
std::vector<std::uint8_t> game_with_item(const std::function<void(save::nrbf::writer&)>& item) {
    return file([&](save::nrbf::writer& w) {
        static const std::string_view game_members[] = {"inventorys"};
        const member_type game_types[] = {list_of("InventoryData")};
        w.class_with_members_and_types(1, "GameSave", game_members, game_types, k_lib);
        // The ids form a chain: game 1, list 3, array 4, inventory 5, list 6, array 7, item 8.
        // Each reference is written before its target, so the reader has to resolve forward
        // references.
        w.member_reference(3);
        list(w, 3, "InventoryData", 1, [&] { w.member_reference(5); });
        static const std::string_view inv_members[] = {"inventory"};
        const member_type inv_types[] = {list_of("Item")};
        w.class_with_members_and_types(5, "InventoryData", inv_members, inv_types, k_lib);
        w.member_reference(6);
        list(w, 6, "Item", 1, [&] { w.member_reference(8); });
        item(w);  // object 8
    });
}

}  // namespace

// These defaults are also what a load gives to members the file lacks, so changing one changes how
// such saves read; the missing-members test relies on money 1000, addres -1 and iron.
TEST(save_records, creation_defaults) {
    GameSave g;
    EXPECT_FALSE(g.first_start);
    EXPECT_EQ(g.money, 1000);
    EXPECT_EQ(g.datas, 10);
    EXPECT_EQ(g.player_health, 100.0f);
    EXPECT_FALSE(g.user_id);
    EXPECT_FALSE(g.player_data);
    ASSERT_TRUE(g.spaceship_state);
    EXPECT_EQ(g.spaceship_state->state, ShipState::fly);
    EXPECT_EQ(g.spaceship_state->cur_ship, 0);
    EXPECT_EQ(g.cur_task, 0);

    EXPECT_EQ(Item().addres, -1);
    EXPECT_EQ(Raw_material().raw_material_type, RawMaterialType::iron);
    EXPECT_EQ(ToolTech().addres, -1);
    EXPECT_EQ(Blueprint().cost, 5);
    EXPECT_EQ(BlueprintToolTech().cost, 5);
    EXPECT_EQ(Ingredient().count, 1);
    EXPECT_EQ(TaskReward().count, 1);
    InventoryData inv;
    EXPECT_EQ(inv.inventory_type, InventoryType::player);
    EXPECT_EQ(inv.max_techs_cells, 10);
    EXPECT_EQ(inv.max_inventory_cells, 10);

    // A new ship comes with its own inventory, holding three installed techs at addres 0, 1 and 2.
    // The last starts with energy 100 and the other two with 0.
    SpaceshipData ship;
    ASSERT_TRUE(ship.GetInventory());
    const InventoryData& si = *ship.GetInventory();
    EXPECT_EQ(si.inventory_type, InventoryType::ship);
    ASSERT_EQ(si.techs.size(), 3u);
    const SpaceshipTechType types[] = {SpaceshipTechType::blaster, SpaceshipTechType::jet_engine,
                                       SpaceshipTechType::fast_move_engine};
    const float energy[] = {0.0f, 0.0f, 100.0f};
    for (int i = 0; i < 3; ++i) {
        auto* t = dynamic_cast<SpaceshipTech*>(si.techs[i].get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->tech_type, types[i]);
        EXPECT_EQ(t->addres, i);
        EXPECT_EQ(t->count, 1);
        EXPECT_TRUE(t->instaled);
        EXPECT_EQ(t->energy, energy[i]);
    }
    EXPECT_TRUE(si.inventory.empty());
}

TEST(save_codec, samples_round_trip_to_the_same_dump) {
    for (auto make : {save_samples::new_game, save_samples::rich_game, save_samples::large_game}) {
        auto g = make();
        auto back = round_trip(*g);
        ASSERT_TRUE(back);
        EXPECT_EQ(save::dump_save_json(*back), save::dump_save_json(*g));
        // Writing what was read gives the same bytes: nothing drifts across saves.
        EXPECT_EQ(save::write_save(*back), save::write_save(*g));
    }
}

TEST(save_codec, shared_records_stay_shared_after_a_load) {
    auto g = save_samples::rich_game();
    auto back = round_trip(*g);
    ASSERT_TRUE(back);
    // The current ship's inventory is one object in inventorys and in its SpaceshipData.
    ASSERT_EQ(back->inventorys.size(), 3u);
    // Compares addresses, not contents: a codec that wrote the inventory twice would give equal
    // copies and fail here. The count of 42 set through inventorys then has to show through the
    // ship.
    EXPECT_EQ(back->inventorys[2], back->spaceships[0]->GetInventory());
    auto& tech = back->inventorys[2]->techs[0];
    tech->count = 42;
    EXPECT_EQ(back->spaceships[0]->GetInventory()->techs[0]->count, 42);
    // A record in two lists, a target shared by two blueprints, a pose shared by two records.
    EXPECT_EQ(back->inventorys[0]->inventory.back(), back->inventorys[1]->inventory.back());
    EXPECT_EQ(back->blueprints_raw_materials[0]->target, back->blueprints_spaceship_tech[0]->target);
    EXPECT_EQ(back->bases[0]->base_info->base_pos, back->bases[0]->blocks[0]->trs);
    // Distinct records stay distinct.
    EXPECT_NE(back->inventorys[0], back->inventorys[1]);
}

TEST(save_codec, kinds_nulls_and_text_survive) {
    auto back = round_trip(*save_samples::rich_game());
    ASSERT_TRUE(back);
    const auto& inv = back->inventorys[1]->inventory;
    EXPECT_EQ(inv[0]->kind(), save_kind::Raw_material);
    EXPECT_EQ(inv[1]->kind(), save_kind::ActiveItem);
    // A null keeps its slot, so the records behind it stay at their indexes; the same goes for the
    // null that ends the 15 actions.
    EXPECT_EQ(inv[2], nullptr);
    EXPECT_EQ(inv[5]->kind(), save_kind::VehicleTech);
    EXPECT_EQ(inv[6]->kind(), save_kind::Item);
    EXPECT_EQ(inv[6]->addres, -1);  // a new Item reads back unplaced
    EXPECT_EQ(static_cast<Raw_material&>(*inv[7]).raw_material_type, RawMaterialType::iron);
    // The escapes are UTF-8 sequences of two, three and four bytes, so each multi-byte length is
    // covered.
    EXPECT_EQ(back->inventorys[1]->name, "Rucksack \xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x9A\x80");
    EXPECT_EQ(back->inventorys[0]->name, "");
    EXPECT_FALSE(back->spaceships[1]->ship_name);
    // A default SpaceshipData has an inventory, so this ship's lack of one has to survive the load
    // and not be filled in by the default.
    EXPECT_FALSE(back->spaceships[2]->GetInventory());
    ASSERT_EQ(back->current_tasks[0]->actions.size(), 15u);
    EXPECT_EQ(back->current_tasks[0]->actions[12]->kind(), save_kind::CustomAction);
    EXPECT_EQ(back->current_tasks[0]->actions[14], nullptr);
    EXPECT_EQ(back->blueprints_spaceship_tech[0]->ingredients.size(), 4u);
    EXPECT_EQ(back->talked_npcs[1], std::nullopt);
    EXPECT_EQ(back->scaned_planets, (std::vector<std::int32_t>{0, -1, 2147483647, 42}));
}

TEST(save_codec, missing_members_take_creation_values_and_any_library_is_accepted) {
    // A Raw_material written without a type reads back as iron.
    auto bytes = game_with_item([](save::nrbf::writer& w) {
        static const std::string_view names[] = {"Item+count"};  // qualified base member names are accepted
        w.class_with_members_and_types(8, "Raw_material", names, {&k_int, 1}, k_lib);
        w.int32(3);
    });
    auto r = save::read_save(bytes);
    ASSERT_TRUE(r.game) << r.error;
    EXPECT_EQ(r.game->money, 1000);
    ASSERT_EQ(r.game->inventorys.size(), 1u);
    const auto& item = r.game->inventorys[0]->inventory.at(0);
    ASSERT_EQ(item->kind(), save_kind::Raw_material);
    EXPECT_EQ(static_cast<Raw_material&>(*item).raw_material_type, RawMaterialType::iron);
    EXPECT_EQ(item->count, 3);
    EXPECT_EQ(item->addres, -1);
}

TEST(save_codec, bad_files_are_refused_with_what_and_where) {
    auto int_member = [](const char* cls, const char* member, std::int32_t v) {
        // Captures by value because the returned lambda runs after int_member has returned. It
        // writes item 8 as a record of kind cls with one int32 member.
        return [=](save::nrbf::writer& w) {
            const std::string_view names[] = {member};
            w.class_with_members_and_types(8, cls, names, {&k_int, 1}, k_lib);
            w.int32(v);
        };
    };
    struct bad_case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };
    std::vector<std::uint8_t> valid = save::write_save(*save_samples::new_game());
    auto with_trailing = valid;
    with_trailing.push_back(0);
    auto bad_utf8 = file([](save::nrbf::writer& w) {
        static const std::string_view names[] = {"user_id"};
        const member_type t{binary_type::string, primitive_type::none, {}, 0};
        w.class_with_members_and_types(1, "GameSave", names, {&t, 1}, k_lib);
        w.object_string(3, "\xC0\xAF");  // overlong '/'
    });
    std::vector<bad_case> cases = {
        {"empty", {}, "byte 0: unexpected end of file"},
        {"not the format", {'h', 'e', 'l', 'l', 'o'}, "no stream header"},
        {"trailing bytes", with_trailing, "trailing bytes"},
        {"foreign kind", game_with_item(int_member("System.IO.FileInfo", "count", 1)),
         "unknown record kind 'System.IO.FileInfo'"},
        {"unknown member", game_with_item(int_member("Item", "colour", 1)), "unknown member 'colour'"},
        {"wrong kind for the field", game_with_item(int_member("TRS", "xp", 1)),
         "expected a 'Item' record, found a 'TRS'"},
        {"wrong member type", game_with_item([](save::nrbf::writer& w) {
             static const std::string_view names[] = {"count"};
             const member_type t{binary_type::primitive, primitive_type::single, {}, 0};
             w.class_with_members_and_types(8, "Item", names, {&t, 1}, k_lib);
             w.single(1.0f);
         }),
         "member 'count' of 'Item': expected an int32"},
        {"enum out of range", game_with_item([](save::nrbf::writer& w) {
             static const std::string_view names[] = {"raw_material_type"};
             const member_type t = class_type("RawMaterialType");
             w.class_with_members_and_types(8, "Raw_material", names, {&t, 1}, k_lib);
             static const std::string_view value_names[] = {"value__"};
             // The enum is written inline as a record with one int32 member holding its number,
             // here 39. The record is well formed, so the refusal has to come from the check on
             // the value.
             w.class_with_members_and_types(-1, "RawMaterialType", value_names, {&k_int, 1}, k_lib);
             w.int32(39);
         }),
         "39 is no RawMaterialType value"},
        {"dangling reference", game_with_item([](save::nrbf::writer& w) { w.object_string(8, "x"); }),
         "expected a 'Item' record, found a string"},
        {"root is no GameSave", file([](save::nrbf::writer& w) {
             static const std::string_view names[] = {"xp"};
             const member_type t{binary_type::primitive, primitive_type::single, {}, 0};
             w.class_with_members_and_types(1, "TRS", names, {&t, 1}, k_lib);
             w.single(0);
         }),
         "the root object is a 'TRS', not a GameSave"},
        {"invalid UTF-8", bad_utf8, "not valid UTF-8"},
    };
    // An array claiming far more elements than the file could hold.
    {
        auto huge = game_with_item(int_member("Item", "count", 1));
        // The pattern spans 14 bytes: kind at 0, id at 1 to 4, array type at 5, rank at 6 to 9,
        // length at 10 to 13, with numbers little-endian. Writing at it + 10 thus replaces only
        // the length, and FF FF 3F 00 reads as 0x003FFFFF.
        const std::uint8_t pattern[] = {0x07, 0x04, 0, 0, 0, 0, 1,
                                        0,    0,    0, 1, 0, 0, 0};  // array 4: kind, rank, length 1
        auto it = std::search(huge.begin(), huge.end(), std::begin(pattern), std::end(pattern));
        ASSERT_NE(it, huge.end());
        const std::uint8_t big[] = {0xFF, 0xFF, 0x3F, 0x00};  // 4194303 elements
        std::copy(std::begin(big), std::end(big), it + 10);
        cases.push_back({"huge array", huge, "too many values for a file of this size"});
    }
    // Deeply nested inline records.
    {
        save::nrbf::writer w;
        w.header(1);
        w.library(2, "L");
        static const std::string_view names[] = {"player_data"};
        const member_type t = class_type("PlayerOutData");
        // Each record's only member is the next record, inline, so 40 would be open at once, past
        // the limit of 32. No end is written: the depth error has to come before the bytes run
        // out.
        for (int i = 0; i < 40; ++i) w.class_with_members_and_types(i + 1, "GameSave", names, {&t, 1}, 2);
        cases.push_back({"deep nesting", w.bytes(), "nested deeper than 32"});
    }
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = save::read_save(c.bytes);
        EXPECT_FALSE(r.game);
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
        EXPECT_EQ(r.error.rfind("byte ", 0), 0u) << r.error;
    }
}

TEST(save_codec, every_truncation_and_byte_flip_fails_cleanly) {
    const auto bytes = save::write_save(*save_samples::rich_game());
    // n stops short of the full size, since the whole file is valid. Each shorter prefix, the
    // empty one included, has to fail with a message.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        auto r = save::read_save(std::span(bytes.data(), n));
        ASSERT_FALSE(r.game) << "prefix of " << n << " bytes read as a save";
        ASSERT_FALSE(r.error.empty());
    }
    // A flipped byte may still give a valid save (a changed count), but never a crash,
    // and whatever loads must save again.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto copy = bytes;
        // XOR with 0xA5 changes four bits, so no byte stays as it was: 0x00 becomes 0xA5 and 0x01
        // becomes 0xA4.
        copy[i] ^= 0xA5;
        auto r = save::read_save(copy);
        if (r.game) {
            // A game the reader accepts must also be one the writer can express, so the rewritten
            // bytes are read again. Only success is asked for, as the flip may have changed the
            // content.
            auto again = save::read_save(save::write_save(*r.game));
            ASSERT_TRUE(again.game) << again.error;
        } else {
            ASSERT_FALSE(r.error.empty());
        }
    }
}
