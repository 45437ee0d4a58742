// Interop peer for the save file: the same records, names and field order as
// the game, read and written by the reference implementation of the format
// that ships with Mono. A test tool only; the game never needs Mono.
//
//   mono Velmora.exe dump SAVE JSON       read SAVE, print it as JSON
//   mono Velmora.exe write-all SAVE JSON  write a graph with every record kind
//   mono Velmora.exe bench SAVE N         time N loads and saves of SAVE
//
// Compile with "mcs -out:Velmora.exe": the assembly name must be the library
// name the game writes, so that the reader resolves the records to these classes.
// JSON form (shared with the game's dump): keys in member order with "$kind"
// first, enumerations by name, floats in the fewest %g digits that read back
// (whole numbers below 1e9 in full),
// a record met along several paths as "$id": n first and {"$ref": n} later,
// lists and arrays as their elements (a missing list prints as empty, as the
// game reads it).

using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable] public enum ShipState { fly, landing, stay, start, collision, fast_move, start_fast_move }
[Serializable] public enum InventoryType { player, ship, vehicle, tool }
[Serializable] public enum ActiveItemType { map, message }
[Serializable] public enum PlayerTechType { none, shield, toxic_protection, hot_protection, radiation_protection, cold_protection, magnetic_protection, atmosphere_protection, himical_module, radiation_module, moution_module, motion_additional, oxygen_addiional }
[Serializable] public enum SpaceshipTechType { blaster, jet_engine, fast_move_engine, varp_engine, planet_scaner, varp_addon, inventory_teleport }
[Serializable] public enum ToolTechType { crafter, laser }
[Serializable] public enum VehicleTechType { scaner }
[Serializable] public enum BaseBlockType { metal_floor_1, metal_wall_1, metal_roof_1, meatal_frame, metal_wall_door, metal_loader, metal_wall_window, metal_roof_window, metal_balka }
[Serializable] public enum StoryTaskType { none, go_to_space, planet_scaner, varp_engine, go_to_another_system, others, build_base, ifinity_space }
[Serializable] public enum ActionType { create_item, create_player_tech, create_ship_tech, create_vehicle_tech, create_tool_tech, go_there, collect, talk, full_fuel_ship_tech, full_fuel_player_tech, full_fuel_tool_tech, full_fuel_vehicle_tech, activate_terminal, build_new_base, expand_base, infinity_space }
[Serializable] public enum TaskRewardType { money, raw_material, player_tech_blueprint, ship_tech_blueprint, tool_tech_blueprint, vehicle_tech_blueprint, base_block_blueprint, ship_block_blueprint }
[Serializable] public enum GoThereActionType { planet, planet_object, system, station, ship, space, another_system }
[Serializable] public enum NPCType { enginer, celler, terminal, phone, lighthouse_terminl, connection_station_terminal, library_man, building_enginer }
[Serializable] public enum PlanetObjectType { bulding, lab, house, obelisk, library, lighthouse, connection_station, empty_plane }
[Serializable] public enum RawMaterialType { beryllium, carbon, oxygen, sodium, aluminum, copper, iron, silicate, hydrogen, krypton, neodymium, quartz, indium, bismuth, silver, gold, platinum, uranus, plutonium, steel, steel_parts, glass, magnet, wiring, motor, lenses, signal_amplifier, microchip, processor, gearbox, black_matter, superconductor, antimatter, nuclear_battery, warp_fuel, jet_fuel, salt, chlorine, phosphorus }
[Serializable] public enum ShipBlockType { antenna_1, antenna_2, antenna_3, antenna_4, body_1, body_2, body_3, body_4, body_5, body_6, body_7, body_8, cabin_1, cabin_2, cabin_3, cabin_4, cabin_5, cabin_6, tracer_1, tracer_2, tracer_3, tracer_4, tracer_5, tracer_6, tracer_7, tracer_8, turbine_1, turbine_2, turbine_3, turbine_4, turbine_5, turbine_6, wing_big_1, wing_big_2, wing_big_3, wing_big_4, wing_big_5, wing_big_6, wing_big_7, wing_big_8, wing_big_9, wing_small_1, wing_small_2, wing_small_3, wing_small_4 }

[Serializable] public class Item { public int count; public int addres = -1; }
[Serializable] public class Raw_material : Item { public RawMaterialType raw_material_type = RawMaterialType.iron; }
[Serializable] public class ActiveItem : Item { public ActiveItemType active_item_type; }
[Serializable] public class Tech : Item { public bool instaled; public float energy; }
[Serializable] public class PlayerTech : Tech { public PlayerTechType tech_type; }
[Serializable] public class SpaceshipTech : Tech { public SpaceshipTechType tech_type; }
[Serializable] public class ToolTech : Tech { public ToolTechType tech_type; public float shoot_lengh; public int damage; }
[Serializable] public class VehicleTech : Tech { public VehicleTechType tech_type; }

[Serializable] public class Ingredient { public RawMaterialType material; public int count = 1; }
[Serializable] public class Blueprint { public int cost = 5; public Item target; public Ingredient[] ingredients; }
[Serializable] public class BlueprintRawMaterial : Blueprint { public RawMaterialType target_item; }
[Serializable] public class BlueprintSpaceshipTech : Blueprint { public SpaceshipTechType target_tech; }
[Serializable] public class BlueprintPlayerTech : Blueprint { public PlayerTechType target_tech; }
[Serializable] public class BlueprintToolTech : Blueprint { public ToolTechType target_tech; }
[Serializable] public class BlueprintVehicleTech : Blueprint { public VehicleTechType target_tech; }

[Serializable] public class TaskAction { public ActionType action_type; public bool is_ready; public int count; public bool need_track; }
[Serializable] public class GoThereAction : TaskAction {
    public string place_id; public GoThereActionType place_type; public PlanetObjectType planet_object;
    public List<string> space_path = new List<string>();
}
[Serializable] public class CollectRawMaterial : TaskAction { public RawMaterialType material_type; }
[Serializable] public class CreatePlayerTech : TaskAction { public PlayerTechType tech_type; }
[Serializable] public class CreateShipTech : TaskAction { public SpaceshipTechType tech_type; }
[Serializable] public class CreateToolTech : TaskAction { public ToolTechType tech_type; }
[Serializable] public class CreateVehicleTech : TaskAction { public VehicleTechType tech_type; }
[Serializable] public class TalkWithNPC : TaskAction { public string npc_id; public NPCType npc_type; public string dialog_name; }
[Serializable] public class CreateItem : TaskAction { public RawMaterialType item_type; }
[Serializable] public class FullFuelShipTech : TaskAction { public SpaceshipTechType tech_type; }
[Serializable] public class FullFuelPlayerTech : TaskAction { public PlayerTechType tech_type; }
[Serializable] public class FullFuelToolTech : TaskAction { public ToolTechType tech_type; }
[Serializable] public class FullFuelVehicleTech : TaskAction { public VehicleTechType tech_type; }
[Serializable] public class CustomAction : TaskAction { }
[Serializable] public class TaskReward {
    public TaskRewardType reward_type; public int count = 1; public RawMaterialType raw_mat; public ShipBlockType ship_block;
    public BaseBlockType base_block; public PlayerTechType player_tech; public SpaceshipTechType ship_tech;
    public ToolTechType tool_tech; public VehicleTechType vehicle_tech;
}
[Serializable] public class SavedTask {
    public StoryTaskType task_type; public List<TaskAction> actions = new List<TaskAction>();
    public List<TaskReward> rewards = new List<TaskReward>();
}

[Serializable] public class TRS {
    public float xp, yp, zp, xa, ya, za, wa, xs, ys, zs;
    public TRS() { }
    public TRS(float x, float y, float z) { xp = x; yp = y; zp = z; wa = 1; xs = ys = zs = 1; }
}
[Serializable] public class MyColor { public float r, g, b, a; }
[Serializable] public class InventoryData {
    public string name; public InventoryType inventory_type = InventoryType.player;
    public int max_techs_cells = 10; public int max_inventory_cells = 10;
    public List<Item> techs = new List<Item>(); public List<Item> inventory = new List<Item>();
}
[Serializable] public class SpaceshipBlock { public ShipBlockType block_type; public TRS trs; public MyColor color; }
[Serializable] public class SpaceshipData {
    public string ship_name;
    private InventoryData ship_inventory;
    public List<SpaceshipBlock> blocks = new List<SpaceshipBlock>();
    public SpaceshipData() {
        ship_inventory = new InventoryData();
        ship_inventory.inventory_type = InventoryType.ship;
        CreateDefaultInventory();
    }
    public InventoryData GetInventory() { return ship_inventory; }
    public void CreateDefaultInventory() {
        SpaceshipTechType[] types = { SpaceshipTechType.blaster, SpaceshipTechType.jet_engine, SpaceshipTechType.fast_move_engine };
        for (int i = 0; i < types.Length; i++) {
            var t = new SpaceshipTech();
            t.tech_type = types[i]; t.count = 1; t.addres = i; t.instaled = true;
            t.energy = types[i] == SpaceshipTechType.fast_move_engine ? 100 : 0;
            ship_inventory.techs.Add(t);
        }
    }
}
[Serializable] public class BaseInfo {
    public string name; public string user_id; public string base_id; public int system_seed; public int planet; public TRS base_pos;
}
[Serializable] public class BaseBlock { public BaseBlockType block_type; public TRS trs; }
[Serializable] public class BaseData { public BaseInfo base_info; public List<BaseBlock> blocks = new List<BaseBlock>(); }
[Serializable] public class MessageData {
    public string user_id; public string id; public string message; public TRS pos; public int system_seed; public int planet;
}
[Serializable] public class PlayerOutData { public bool in_station; public TRS position; }
[Serializable] public class CurSpaceshipState {
    public int cur_ship; public ShipState state = ShipState.fly; public TRS position; public int cur_weapon; public TRS coordinates_pos;
}
[Serializable] public class GameSave {
    public bool first_start; public int money = 1000; public int datas = 10; public float player_health = 100;
    public string user_id; public PlayerOutData player_data; public CurSpaceshipState spaceship_state = new CurSpaceshipState();
    public int cur_system_seed;
    public List<BaseData> bases = new List<BaseData>();
    public List<BaseBlockType> awalable_base_blocks = new List<BaseBlockType>();
    public int cur_tool_index;
    public List<InventoryData> inventorys = new List<InventoryData>();
    public List<SpaceshipData> spaceships = new List<SpaceshipData>();
    public List<ShipBlockType> awalable_ships_blocks = new List<ShipBlockType>();
    public List<BlueprintRawMaterial> blueprints_raw_materials = new List<BlueprintRawMaterial>();
    public List<BlueprintSpaceshipTech> blueprints_spaceship_tech = new List<BlueprintSpaceshipTech>();
    public List<BlueprintPlayerTech> blueprints_player_tech = new List<BlueprintPlayerTech>();
    public List<BlueprintToolTech> blueprints_tool_tech = new List<BlueprintToolTech>();
    public List<BlueprintVehicleTech> blueprints_vehicle_tech = new List<BlueprintVehicleTech>();
    public List<SavedTask> current_tasks = new List<SavedTask>();
    public List<StoryTaskType> ready_tasks = new List<StoryTaskType>();
    public int cur_task;
    public List<int> scaned_planets = new List<int>();
    public List<string> talked_npcs = new List<string>();
    public List<MessageData> my_messages = new List<MessageData>();
}

class ReferenceComparer : IEqualityComparer<object> {
    public new bool Equals(object a, object b) { return ReferenceEquals(a, b); }
    public int GetHashCode(object o) { return RuntimeHelpers.GetHashCode(o); }
}

class Dumper {
    readonly Dictionary<object, int> counts = new Dictionary<object, int>(new ReferenceComparer());
    readonly Dictionary<object, int> ids = new Dictionary<object, int>(new ReferenceComparer());
    readonly StringBuilder sb = new StringBuilder();
    int depth;

    static bool IsRecord(Type t) { return t.IsClass && t != typeof(string) && !typeof(IList).IsAssignableFrom(t); }

    // Own fields first, then the base record's: the order of the file.
    static IEnumerable<FieldInfo> Fields(Type t) {
        for (; t != null && t != typeof(object); t = t.BaseType)
            foreach (var f in t.GetFields(BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly))
                if (!f.IsNotSerialized) yield return f;
    }

    void Count(object v) {
        if (v == null) return;
        if (v is IList) { foreach (var e in (IList)v) Count(e); return; }
        if (!IsRecord(v.GetType())) return;
        int n;
        counts.TryGetValue(v, out n);
        counts[v] = n + 1;
        if (n > 0) return;
        foreach (var f in Fields(v.GetType())) Count(f.GetValue(v));
    }

    void Indent() { sb.Append(' ', depth * 2); }

    public static string Float(float f) {
        if (float.IsNaN(f)) return "\"NaN\"";
        if (float.IsPositiveInfinity(f)) return "\"Infinity\"";
        if (float.IsNegativeInfinity(f)) return "\"-Infinity\"";
        if (f == 0) return (BitConverter.GetBytes(f)[3] & 0x80) != 0 ? "-0" : "0";
        string s = null;
        int digits = 1;
        for (; digits <= 9; digits++) {
            s = ((double)f).ToString("G" + digits, CultureInfo.InvariantCulture);
            if ((float)double.Parse(s, CultureInfo.InvariantCulture) == f) break;
        }
        int e = s.IndexOf('E');
        if (e >= 0) {
            int exponent = int.Parse(s.Substring(e + 1), CultureInfo.InvariantCulture);
            if (exponent >= 0 && exponent < 9 && digits < exponent + 1)
                s = ((double)f).ToString("G" + (exponent + 1), CultureInfo.InvariantCulture);
        }
        return s.Replace('E', 'e');
    }

    void Str(string s) {
        sb.Append('"');
        foreach (char c in s) {
            switch (c) {
                case '"': sb.Append("\\\""); break;
                case '\\': sb.Append("\\\\"); break;
                case '\n': sb.Append("\\n"); break;
                case '\r': sb.Append("\\r"); break;
                case '\t': sb.Append("\\t"); break;
                default:
                    if (c < 0x20) sb.Append("\\u").Append(((int)c).ToString("x4"));
                    else sb.Append(c);
                    break;
            }
        }
        sb.Append('"');
    }

    void Value(object v, Type declared) {
        if (typeof(IList).IsAssignableFrom(declared)) {
            var list = (IList)v;
            if (list == null || list.Count == 0) { sb.Append("[]"); return; }
            Type element = declared.IsArray ? declared.GetElementType() : declared.GetGenericArguments()[0];
            sb.Append("[\n");
            depth++;
            for (int i = 0; i < list.Count; i++) {
                if (i > 0) sb.Append(",\n");
                Indent();
                Value(list[i], element);
            }
            sb.Append('\n');
            depth--;
            Indent();
            sb.Append(']');
            return;
        }
        if (declared == typeof(bool)) { sb.Append((bool)v ? "true" : "false"); return; }
        if (declared == typeof(int)) { sb.Append(((int)v).ToString(CultureInfo.InvariantCulture)); return; }
        if (declared == typeof(float)) { sb.Append(Float((float)v)); return; }
        if (declared.IsEnum) { Str(Enum.GetName(declared, v)); return; }
        if (v == null) { sb.Append("null"); return; }
        if (declared == typeof(string)) { Str((string)v); return; }
        Record(v);
    }

    void Record(object r) {
        int id = 0;
        if (counts[r] > 1) {
            int seen;
            if (ids.TryGetValue(r, out seen)) { sb.Append("{\"$ref\": ").Append(seen).Append('}'); return; }
            id = ids.Count + 1;
            ids[r] = id;
        }
        sb.Append("{\n");
        depth++;
        Indent();
        sb.Append("\"$kind\": ");
        Str(r.GetType().Name);
        if (id > 0) { sb.Append(",\n"); Indent(); sb.Append("\"$id\": ").Append(id); }
        foreach (var f in Fields(r.GetType())) {
            sb.Append(",\n");
            Indent();
            Str(f.Name);
            sb.Append(": ");
            Value(f.GetValue(r), f.FieldType);
        }
        sb.Append('\n');
        depth--;
        Indent();
        sb.Append('}');
    }

    public static string Dump(GameSave g) {
        var d = new Dumper();
        d.Count(g);
        d.Record(g);
        d.sb.Append('\n');
        return d.sb.ToString();
    }
}

static class Peer {
    static readonly UTF8Encoding Utf8 = new UTF8Encoding(false);

    static T Add<T>(List<T> list, T v) { list.Add(v); return v; }

    // Every record kind, null and empty lists, nulls inside lists, non-ASCII
    // strings, shared records and list capacities above their sizes.
    static GameSave Everything() {
        var g = new GameSave();
        g.first_start = true; g.money = -1; g.datas = int.MaxValue; g.player_health = 37.5f;
        g.user_id = "Us3rId\u00e9\u4e2d"; g.cur_system_seed = int.MinValue; g.cur_tool_index = 3; g.cur_task = -1;
        g.player_data = new PlayerOutData { in_station = true, position = new TRS(1.25f, -2, 3e-5f) };
        var shared_pose = new TRS(0.1f, 0.2f, 0.3f);
        g.spaceship_state.cur_ship = 1; g.spaceship_state.state = ShipState.stay;
        g.spaceship_state.position = shared_pose; g.spaceship_state.cur_weapon = 2;
        g.spaceship_state.coordinates_pos = new TRS { xp = 1e6f, yp = -0.0f, zp = float.Epsilon };

        var tool = new InventoryData { inventory_type = InventoryType.tool, name = "" };
        tool.techs.Add(new ToolTech { tech_type = ToolTechType.laser, instaled = true, shoot_lengh = 100, damage = 1, addres = 0 });
        var player = new InventoryData { name = "player \ud83d\ude80", max_inventory_cells = 0 };
        player.techs = null;  // a missing list
        var shared_item = new Raw_material { count = 5, addres = 2, raw_material_type = RawMaterialType.phosphorus };
        player.inventory.Add(new Item());
        player.inventory.Add(shared_item);
        player.inventory.Add(null);
        player.inventory.Add(new ActiveItem { active_item_type = ActiveItemType.message, count = 2 });
        player.inventory.Add(new Tech { energy = 12.5f });
        player.inventory.Add(new PlayerTech { tech_type = PlayerTechType.oxygen_addiional, energy = 0.333333f });
        player.inventory.Add(new SpaceshipTech { tech_type = SpaceshipTechType.inventory_teleport });
        player.inventory.Add(new VehicleTech { energy = float.MaxValue });
        player.inventory.Add(new Raw_material { count = 1 });
        tool.inventory.Add(shared_item);

        var ship = new SpaceshipData { ship_name = "\u041a\u043e\u0440\u0430\u0431\u043b\u044c" };
        ship.blocks.Add(new SpaceshipBlock { block_type = ShipBlockType.wing_small_4, trs = shared_pose,
                                             color = new MyColor { r = 1, g = 0.5f, b = 0.25f, a = 0.125f } });
        ship.blocks.Add(new SpaceshipBlock());
        var other = new SpaceshipData();
        other.blocks = null;
        g.spaceships.Add(other);
        g.spaceships.Add(ship);
        g.inventorys.Add(tool);
        g.inventorys.Add(player);
        g.inventorys.Add(ship.GetInventory());

        var base1 = Add(g.bases, new BaseData());
        base1.base_info = new BaseInfo { name = "Base \"1\"\n\ttab\\", user_id = g.user_id, base_id = "Qw12Er",
                                         system_seed = 7, planet = -7, base_pos = new TRS(5, 6, 7) };
        foreach (BaseBlockType t in Enum.GetValues(typeof(BaseBlockType)))
            base1.blocks.Add(new BaseBlock { block_type = t, trs = new TRS((int)t, 0, 0) });
        g.bases.Add(new BaseData { blocks = null });
        g.bases.Add(null);

        foreach (BaseBlockType t in Enum.GetValues(typeof(BaseBlockType))) g.awalable_base_blocks.Add(t);
        g.awalable_ships_blocks.Add(ShipBlockType.antenna_1);
        g.awalable_ships_blocks.Add(ShipBlockType.wing_big_9);
        g.awalable_ships_blocks.Add(ShipBlockType.wing_small_4);

        var ingredients = new Ingredient[] { new Ingredient { material = RawMaterialType.iron, count = 2 }, null,
                                             new Ingredient { material = RawMaterialType.phosphorus } };
        g.blueprints_raw_materials.Add(new BlueprintRawMaterial { target_item = RawMaterialType.steel, ingredients = ingredients, target = shared_item });
        g.blueprints_raw_materials.Add(new BlueprintRawMaterial { target_item = RawMaterialType.glass });
        g.blueprints_spaceship_tech.Add(new BlueprintSpaceshipTech { target_tech = SpaceshipTechType.varp_addon, cost = 50,
                                                                   ingredients = new Ingredient[0], target = new SpaceshipTech() });
        g.blueprints_player_tech.Add(new BlueprintPlayerTech { target_tech = PlayerTechType.himical_module });
        g.blueprints_tool_tech.Add(new BlueprintToolTech { target_tech = ToolTechType.crafter, target = new ToolTech { damage = 3 } });
        g.blueprints_vehicle_tech.Add(new BlueprintVehicleTech { target_tech = VehicleTechType.scaner });
        g.blueprints_vehicle_tech.Add(null);

        var task = Add(g.current_tasks, new SavedTask { task_type = StoryTaskType.build_base });
        var go = new GoThereAction { action_type = ActionType.go_there, place_id = "abcDEF012345678",
                                     place_type = GoThereActionType.planet_object, planet_object = PlanetObjectType.obelisk };
        go.space_path.Add("s1"); go.space_path.Add(null); go.space_path.Add("\u00fc\u00df"); go.space_path.Add("");
        task.actions.Add(go);
        task.actions.Add(new CollectRawMaterial { action_type = ActionType.collect, count = 20, material_type = RawMaterialType.gold, is_ready = true });
        task.actions.Add(new CreatePlayerTech { action_type = ActionType.create_player_tech, tech_type = PlayerTechType.shield });
        task.actions.Add(new CreateShipTech { action_type = ActionType.create_ship_tech, tech_type = SpaceshipTechType.planet_scaner });
        task.actions.Add(new CreateToolTech { action_type = ActionType.create_tool_tech, tech_type = ToolTechType.laser });
        task.actions.Add(new CreateVehicleTech { action_type = ActionType.create_vehicle_tech, need_track = true });
        task.actions.Add(new TalkWithNPC { action_type = ActionType.talk, npc_type = NPCType.library_man, dialog_name = "d\u00e9but" });
        task.actions.Add(new CreateItem { action_type = ActionType.create_item, item_type = RawMaterialType.processor });
        task.actions.Add(new FullFuelShipTech { action_type = ActionType.full_fuel_ship_tech, tech_type = SpaceshipTechType.jet_engine });
        task.actions.Add(new FullFuelPlayerTech { action_type = ActionType.full_fuel_player_tech, tech_type = PlayerTechType.moution_module });
        task.actions.Add(new FullFuelToolTech { action_type = ActionType.full_fuel_tool_tech });
        task.actions.Add(new FullFuelVehicleTech { action_type = ActionType.full_fuel_vehicle_tech });
        task.actions.Add(new CustomAction { action_type = ActionType.expand_base });
        task.actions.Add(new TaskAction { action_type = ActionType.infinity_space });
        task.actions.Add(null);
        task.rewards.Add(new TaskReward { reward_type = TaskRewardType.raw_material, count = 4, raw_mat = RawMaterialType.salt,
                                          ship_block = ShipBlockType.body_8, base_block = BaseBlockType.metal_roof_window,
                                          player_tech = PlayerTechType.radiation_module, ship_tech = SpaceshipTechType.varp_engine,
                                          tool_tech = ToolTechType.laser, vehicle_tech = VehicleTechType.scaner });
        var empty_task = Add(g.current_tasks, new SavedTask());
        empty_task.actions = null;

        g.ready_tasks.Add(StoryTaskType.go_to_space);
        g.ready_tasks.Add(StoryTaskType.ifinity_space);
        g.scaned_planets.Add(1); g.scaned_planets.Add(-2); g.scaned_planets.Add(int.MaxValue);
        g.talked_npcs = null;
        g.my_messages.Add(new MessageData { user_id = g.user_id, id = "m0001", message = new string('\u00e9', 250),
                                            pos = new TRS(0, 1, 0), system_seed = 1, planet = 2 });
        g.my_messages.Add(new MessageData());
        return g;
    }

    static int Main(string[] args) {
        try {
            var f = new BinaryFormatter();
            if (args.Length == 3 && args[0] == "dump") {
                GameSave g;
                using (var s = File.OpenRead(args[1])) g = (GameSave)f.Deserialize(s);
                File.WriteAllText(args[2], Dumper.Dump(g), Utf8);
                return 0;
            }
            if (args.Length == 3 && args[0] == "write-all") {
                var g = Everything();
                using (var s = File.Create(args[1])) f.Serialize(s, g);
                File.WriteAllText(args[2], Dumper.Dump(g), Utf8);
                return 0;
            }
            if (args.Length == 3 && args[0] == "bench") {
                byte[] bytes = File.ReadAllBytes(args[1]);
                int n = int.Parse(args[2], CultureInfo.InvariantCulture);
                GameSave g = null;
                f.Deserialize(new MemoryStream(bytes));  // warm up
                var watch = Stopwatch.StartNew();
                for (int i = 0; i < n; i++) g = (GameSave)f.Deserialize(new MemoryStream(bytes));
                double load = watch.Elapsed.TotalMilliseconds / n;
                f.Serialize(new MemoryStream(), g);
                long size = 0;
                watch.Restart();
                for (int i = 0; i < n; i++) { var m = new MemoryStream(); f.Serialize(m, g); size = m.Length; }
                double save = watch.Elapsed.TotalMilliseconds / n;
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                    "mono peer: load {0:F3} ms, save {1:F3} ms, file {2} bytes ({3} bytes read)", load, save, size, bytes.Length));
                return 0;
            }
            Console.Error.WriteLine("usage: Velmora.exe dump SAVE JSON | write-all SAVE JSON | bench SAVE N");
            return 64;
        } catch (Exception e) {
            Console.Error.WriteLine("peer: " + e);
            return 1;
        }
    }
}
