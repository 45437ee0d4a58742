/*
 * Turns a GameSave graph into bytes of the binary object stream and back. Both directions walk
 * records through visit_fields, so field names and order come from one place. The encoder writes
 * the root and then drains a queue of referenced objects, which keeps nesting flat: a record
 * refers to an object by id, and its body follows later. The decoder starts from the parsed
 * document, checks all type names, then reads recursively from the root, with a memo that keeps
 * shared records shared. Its failures are thrown as decode_error and become the error text of
 * read_save.
 */
#include "save/save_codec.h"

#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "save/nrbf_reader.h"
#include "save/nrbf_writer.h"
#include "save/save_fields.h"

namespace save {
namespace {

using namespace detail;
using nrbf::binary_type;
using nrbf::member_type;
using nrbf::primitive_type;

// These ids share one number space, so the root, the library and the first queued object must stay
// distinct.
constexpr std::int32_t k_root_id = 1;
constexpr std::int32_t k_library_id = 2;
constexpr std::int32_t k_first_object_id = 3;
constexpr std::string_view k_list_prefix = "System.Collections.Generic.List`1[[";
constexpr std::string_view k_mscorlib =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

template <class T>
struct is_shared_ptr : std::false_type {};
template <class T>
struct is_shared_ptr<std::shared_ptr<T>> : std::true_type {};

// What the file calls the element type X of a list or array.
template <class X>
std::string_view element_name() {
    // A record is named by the declared element type, not by the concrete kind of an entry, so a
    // list of a whole family has one name.
    if constexpr (is_shared_ptr<X>::value) {
        return record_traits<typename X::element_type>::name;
    } else if constexpr (std::is_enum_v<X>) {
        return save_enum<X>::name;
    } else if constexpr (std::is_same_v<X, std::int32_t>) {
        return "System.Int32";
    } else {
        static_assert(std::is_same_v<X, nullable_string>);
        return "System.String";
    }
}

template <class X>
constexpr bool element_in_library = is_shared_ptr<X>::value || std::is_enum_v<X>;

template <class X>
const std::string& list_name() {
    // Built once per element type and kept for the life of the program: the encoder's m_class_meta
    // holds views of these names as keys. For int32 the result is the prefix, System.Int32, a
    // comma and space, the mscorlib text and two closing brackets.
    static const std::string name = std::string(k_list_prefix) + std::string(element_name<X>()) + ", " +
                                    std::string(element_in_library<X> ? k_save_library : k_mscorlib) + "]]";
    return name;
}

template <class X>
const std::string& array_name() {
    static const std::string name = std::string(element_name<X>()) + "[]";
    return name;
}

// Member type of an array of X, as a list's _items or an array field.
template <class X>
member_type array_member_type() {
    // Only int32 and string arrays have type codes of their own here; enumerations and records are
    // declared as a library class named after the element with [] appended.
    if constexpr (std::is_same_v<X, std::int32_t>) {
        return {binary_type::primitive_array, primitive_type::int32, {}, 0};
    } else if constexpr (std::is_same_v<X, nullable_string>) {
        return {binary_type::string_array, primitive_type::none, {}, 0};
    } else {
        return {binary_type::class_type, primitive_type::none, array_name<X>(), k_library_id};
    }
}

template <class T>
member_type field_member_type() {
    // What passes all the tests must be a std::vector, since the last branch uses value_type. A
    // list is declared as a system class, so its library id is not written.
    if constexpr (std::is_same_v<T, bool>) {
        return {binary_type::primitive, primitive_type::boolean, {}, 0};
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return {binary_type::primitive, primitive_type::int32, {}, 0};
    } else if constexpr (std::is_same_v<T, float>) {
        return {binary_type::primitive, primitive_type::single, {}, 0};
    } else if constexpr (std::is_same_v<T, nullable_string>) {
        return {binary_type::string, primitive_type::none, {}, 0};
    } else if constexpr (std::is_enum_v<T>) {
        return {binary_type::class_type, primitive_type::none, save_enum<T>::name, k_library_id};
    } else if constexpr (is_shared_ptr<T>::value) {
        return {binary_type::class_type, primitive_type::none, record_traits<typename T::element_type>::name,
                k_library_id};
    } else {
        return {binary_type::system_class, primitive_type::none, list_name<typename T::value_type>(), 0};
    }
}

// --- writing ---------------------------------------------------------------------

class encoder {
public:
    std::vector<std::uint8_t> run(const GameSave& game) {
        m_w.reserve(1 << 16);
        m_w.header(k_root_id);
        m_w.library(k_library_id, k_save_library);
        // visit_fields is given a mutable record; the visitors used here only read it, so the cast
        // changes nothing in the game.
        write_record(const_cast<GameSave&>(game), k_root_id);
        // Referenced objects follow the root in the order first referenced.
        for (std::size_t i = 0; i < m_queue.size(); ++i) {
            // The entry is copied because write can append to m_queue and move its storage. The
            // loop also rereads size(), as the queue grows while it is drained.
            const pending p = m_queue[i];
            p.write(*this, p.ptr, p.id);
        }
        m_w.message_end();
        return std::move(m_w.bytes());
    }

private:
    // An object that has an id but no body yet. The pointer is untyped and not owned, so the game
    // must stay alive and unchanged until the queue is drained, and write must be the thunk for
    // the type it came from.
    struct pending {
        std::int32_t id;
        const void* ptr;
        void (*write)(encoder&, const void*, std::int32_t);
    };

    struct meta_visitor {
        std::vector<std::string_view> names;
        std::vector<member_type> types;
        template <class T>
        void operator()(std::string_view name, T&) {
            names.push_back(name);
            types.push_back(field_member_type<T>());
        }
        template <class X>
        void operator()(std::string_view name, std::vector<X>&, as_array_t) {
            names.push_back(name);
            types.push_back(array_member_type<X>());
        }
    };

    // Visits the same fields in the same order as meta_visitor, which is what ties each untagged
    // value to its declared member. Fields marked as_array_t are written as a bare array, without
    // the list object around it.
    struct value_visitor {
        encoder& e;
        template <class T>
        void operator()(std::string_view, T& field) {
            e.value(field);
        }
        template <class X>
        void operator()(std::string_view, std::vector<X>& field, as_array_t) {
            e.defer(&field, &array_thunk<X>);
        }
    };

    template <class C>
    void write_record(C& r, std::int32_t id) {
        constexpr std::string_view name = record_traits<C>::name;
        // The first object of a class carries its member names and types, and later ones point
        // back to it. If the first had id 3, a later one with id 9 is written as class_with_id(9,
        // 3).
        if (auto it = m_class_meta.find(name); it != m_class_meta.end()) {
            m_w.class_with_id(id, it->second);
        } else {
            meta_visitor meta;
            visit_fields(meta, r);
            m_w.class_with_members_and_types(id, name, meta.names, meta.types, k_library_id);
            m_class_meta.emplace(name, id);
        }
        value_visitor values{*this};
        visit_fields(values, r);
    }

    void defer(const void* ptr, void (*write)(encoder&, const void*, std::int32_t)) {
        // The id is given out now and the body is written later, so this is a forward reference.
        // Ids rise in the order of the queue, but strings written in place take numbers in
        // between.
        const std::int32_t id = m_next_id++;
        m_queue.push_back({id, ptr, write});
        m_w.member_reference(id);
    }

    void value(bool v) { m_w.boolean(v); }
    void value(std::int32_t v) { m_w.int32(v); }
    void value(float v) { m_w.single(v); }
    void value(const nullable_string& s) {
        if (!s) {
            m_w.nulls(1);
            return;
        }
        // Equal strings are written once; the reader gets shared immutable strings.
        if (auto it = m_strings.find(*s); it != m_strings.end()) {
            m_w.member_reference(it->second);
            return;
        }
        // The first use writes the string in place. The map key is a view into the game's own
        // string, so nothing is copied.
        const std::int32_t id = m_next_id++;
        m_strings.emplace(std::string_view(*s), id);
        m_w.object_string(id, *s);
    }
    template <class E>
    requires std::is_enum_v<E>
    void value(E v) {
        // Enumerations are boxed values written in place, with ids of their own
        // counting down as the reference writer does for values.
        const std::int32_t id = m_next_value_id--;
        constexpr std::string_view name = save_enum<E>::name;
        // The id of the first value serves as the metadata id. If that was -1, a second value of
        // the same type written right after it becomes class_with_id(-2, -1).
        if (auto it = m_class_meta.find(name); it != m_class_meta.end()) {
            m_w.class_with_id(id, it->second);
        } else {
            static constexpr std::string_view names[] = {"value__"};
            static constexpr member_type types[] = {{binary_type::primitive, primitive_type::int32, {}, 0}};
            m_w.class_with_members_and_types(id, name, names, types, k_library_id);
            m_class_meta.emplace(name, id);
        }
        m_w.int32(static_cast<std::int32_t>(v));
    }
    template <class T>
    void value(const std::shared_ptr<T>& p) {
        if (!p) {
            m_w.nulls(1);
            return;
        }
        // Records are recognised by address. One that is referenced twice is written once, and a
        // cycle among them ends here instead of queuing the same record forever.
        if (auto it = m_ids.find(p.get()); it != m_ids.end()) {
            m_w.member_reference(it->second);
            return;
        }
        // defer hands out this same id and only then advances the counter, so nothing that takes
        // an id may come between these lines.
        const std::int32_t id = m_next_id;
        m_ids.emplace(p.get(), id);
        defer(p.get(), &record_thunk<T>);
    }
    template <class X>
    void value(const std::vector<X>& list) {
        // A list is a member of its record and has one holder, so it gets a new id without a look
        // in m_ids.
        defer(&list, &list_thunk<X>);
    }

    template <class T>
    static void record_thunk(encoder& e, const void* ptr, std::int32_t id) {
        // ptr came from a T*, so it must be cast back to exactly T before dispatch picks the
        // concrete record type; write_record then uses that type's name and fields.
        T& r = *const_cast<T*>(static_cast<const T*>(ptr));
        dispatch(r, [&](auto& concrete) { e.write_record(concrete, id); });
    }

    template <class X>
    static void list_thunk(encoder& e, const void* ptr, std::int32_t id) {
        const auto& list = *static_cast<const std::vector<X>*>(ptr);
        const std::string& name = list_name<X>();
        if (auto it = e.m_class_meta.find(name); it != e.m_class_meta.end()) {
            e.m_w.class_with_id(id, it->second);
        } else {
            static constexpr std::string_view names[] = {"_items", "_size", "_version"};
            const member_type types[] = {array_member_type<X>(),
                                         {binary_type::primitive, primitive_type::int32, {}, 0},
                                         {binary_type::primitive, primitive_type::int32, {}, 0}};
            // The library id -1 selects the system-class form, which suits a list since its name
            // already holds the assembly.
            e.m_w.class_with_members_and_types(id, name, names, types, -1);
            e.m_class_meta.emplace(name, id);
        }
        // The three values follow the declared order _items, _size, _version. The vector stands
        // for two objects of the stream, the list and its array, which is why the same pointer is
        // queued again with another thunk.
        e.defer(ptr, &array_thunk<X>);
        const auto size = static_cast<std::int32_t>(list.size());
        e.m_w.int32(size);
        e.m_w.int32(size);  // change counter: any value will do
    }

    template <class X>
    static void array_thunk(encoder& e, const void* ptr, std::int32_t id) {
        const auto& items = *static_cast<const std::vector<X>*>(ptr);
        const auto n = static_cast<std::int32_t>(items.size());
        if constexpr (std::is_same_v<X, std::int32_t>) {
            e.m_w.array_single_primitive(id, n, primitive_type::int32);
            for (std::int32_t v : items) e.m_w.int32(v);
        } else if constexpr (std::is_enum_v<X>) {
            e.m_w.binary_array(
                id, n, {binary_type::class_type, primitive_type::none, element_name<X>(), k_library_id});
            for (X v : items) e.value(v);
        } else {
            if constexpr (std::is_same_v<X, nullable_string>) {
                e.m_w.array_single_string(id, n);
            } else {
                e.m_w.binary_array(
                    id, n, {binary_type::class_type, primitive_type::none, element_name<X>(), k_library_id});
            }
            // One null record can stand for several elements. For a, null, null, null, b the loop
            // writes a, then nulls(3), then b, and i jumps from 1 to 4.
            for (std::size_t i = 0; i < items.size();) {
                if (items[i]) {
                    e.value(items[i]);
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < items.size() && !items[j]) ++j;
                e.m_w.nulls(static_cast<std::int32_t>(j - i));
                i = j;
            }
        }
    }

    nrbf::writer m_w;
    std::int32_t m_next_id = k_first_object_id;
    // Value ids fall from -1 while object ids rise from 3, so the two never meet.
    std::int32_t m_next_value_id = -1;
    std::vector<pending> m_queue;
    std::unordered_map<const void*, std::int32_t> m_ids;
    std::unordered_map<std::string_view, std::int32_t> m_strings;
    // Records, enumerations and lists share this map from class name to the id of the object that
    // carried the metadata.
    std::unordered_map<std::string_view, std::int32_t> m_class_meta;
};

// --- reading -----------------------------------------------------------------------

struct decode_error {
    std::uint32_t offset;
    std::string message;
};

[[noreturn]] void fail(std::uint32_t offset, std::string message) {
    throw decode_error{offset, std::move(message)};
}

// Member names may carry their declaring record ("Item+count"); compare the plain part.
std::string_view plain_member_name(std::string_view name) {
    const auto plus = name.rfind('+');
    return plus == std::string_view::npos ? name : name.substr(plus + 1);
}

// The element type of a generic list class name, or empty if it is none.
std::string_view list_element(std::string_view class_name) {
    // With the class name of a list of int32, the rest starts with System.Int32 followed by a
    // comma, and the part before the comma is returned. The assembly text behind it is not
    // compared.
    if (class_name.substr(0, k_list_prefix.size()) != k_list_prefix) return {};
    std::string_view rest = class_name.substr(k_list_prefix.size());
    const auto end = rest.find_first_of(",]");
    return end == std::string_view::npos ? std::string_view{} : rest.substr(0, end);
}

template <class... C>
void add_names(std::unordered_set<std::string_view>& set, type_list<C...>) {
    (set.insert(record_traits<C>::name), ...);
}

const std::unordered_set<std::string_view>& known_names() {
    // Filled on the first call and then reused. It has to cover each record kind and enumeration
    // that a save may name, or run rejects the document, so a new kind outside the two families
    // needs an entry here.
    static const std::unordered_set<std::string_view> names = [] {
        std::unordered_set<std::string_view> s;
        add_names(s, family<Item>::types{});
        add_names(s, family<TaskAction>::types{});
        add_names(
            s, type_list<Blueprint, BlueprintRawMaterial, BlueprintSpaceshipTech, BlueprintPlayerTech,
                         BlueprintToolTech, BlueprintVehicleTech, Ingredient, TaskReward, SavedTask, TRS,
                         MyColor, InventoryData, SpaceshipBlock, SpaceshipData, BaseInfo, BaseBlock, BaseData,
                         MessageData, PlayerOutData, CurSpaceshipState, GameSave>{});
#define VELMORA_ADD_ENUM(E) s.insert(save_enum<E>::name);
        VELMORA_SAVE_ENUMS(VELMORA_ADD_ENUM)
#undef VELMORA_ADD_ENUM
        return s;
    }();
    return names;
}

bool known_type(std::string_view name) {
    // One trailing [] is removed, so Item[] is looked up as Item.
    if (name.size() > 2 && name.substr(name.size() - 2) == "[]") name.remove_suffix(2);
    if (known_names().count(name)) return true;
    const std::string_view element = list_element(name);
    if (element.empty()) return false;
    return element == "System.Int32" || element == "System.String" || known_names().count(element) > 0;
}

std::string quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// Where a value sits, for messages: "member 'count' of 'Raw_material'".
struct where {
    std::string_view record;
    std::string_view member;
    std::string text() const { return "member " + quoted(member) + " of " + quoted(record); }
};

template <class C>
auto make_record() {
    // Fields that the file lacks keep what this constructor gives them, so a kind that can start
    // empty is created that way.
    if constexpr (std::is_constructible_v<C, empty_record_t>) {
        return std::make_shared<C>(empty_record);
    } else {
        return std::make_shared<C>();
    }
}

class decoder {
public:
    explicit decoder(const nrbf::document& doc)
        : m_doc(doc), m_memo(doc.objects.size()), m_elements_left(doc.values.size() + 1024) {
        // Member names are stripped once per class rather than once per object. They are views, so
        // the document must outlive the decoder.
        m_plain_names.reserve(doc.classes.size());
        for (const nrbf::class_info& ci : doc.classes) {
            auto& names = m_plain_names.emplace_back();
            names.reserve(ci.member_names.size());
            for (std::string_view m : ci.member_names) names.push_back(plain_member_name(m));
        }
    }

    std::unique_ptr<GameSave> run() {
        // All declared classes are checked before any record is built, so an unknown kind fails
        // the load even if no object of the root's graph uses it.
        for (const nrbf::class_info& ci : m_doc.classes) {
            if (!known_type(ci.name)) fail(ci.offset, "unknown record kind " + quoted(ci.name));
            for (const member_type& t : ci.member_types) {
                if ((t.type == binary_type::class_type || t.type == binary_type::system_class) &&
                    !known_type(t.class_name))
                    fail(ci.offset,
                         "record " + quoted(ci.name) + " names unknown type " + quoted(t.class_name));
            }
        }
        const nrbf::object& root = *m_doc.find(m_doc.root_id);
        if (root.kind != nrbf::object_kind::class_object || class_of(root).name != "GameSave")
            fail(root.offset, "the root object is " + describe(root) + ", not a GameSave");
        auto game = std::make_unique<GameSave>(empty_record);
        read_members(root, *game);
        return game;
    }

private:
    // name records the concrete kind behind the untyped pointer, which in_family needs to cast it
    // back.
    struct memo_entry {
        std::shared_ptr<void> ptr;
        std::string_view name;
    };

    const nrbf::class_info& class_of(const nrbf::object& o) const { return m_doc.classes[o.class_index]; }

    std::string describe(const nrbf::object& o) const {
        switch (o.kind) {
            case nrbf::object_kind::class_object:
                return "a " + quoted(class_of(o).name);
            case nrbf::object_kind::array:
                return "an array";
            case nrbf::object_kind::string:
                return "a string";
        }
        return "an object";
    }

    // Callers that accept or reject null do so first, since a null value would be reported here as
    // a primitive.
    const nrbf::object& resolve(const nrbf::value& v, const where& at) const {
        if (v.kind != nrbf::value_kind::object)
            fail(v.offset, at.text() + ": expected an object, found a primitive");
        const nrbf::object* o = m_doc.find(v.object_id);
        if (!o)
            fail(v.offset, at.text() + ": reference to object " + std::to_string(v.object_id) +
                               ", which the file does not define");
        return *o;
    }

    template <class C>
    struct member_reader {
        decoder& d;
        const std::vector<std::string_view>& names;
        std::span<const nrbf::value> values;
        std::size_t next = 0;
        std::size_t matched = 0;

        const nrbf::value* find(std::string_view name) {
            // Members usually come in field order: try the next one first.
            const std::size_t n = names.size();
            // The search starts behind the last match and wraps around once. With members a, b, c
            // and next at 2, looking for a tries c, wraps to 0 and leaves next at 1. A file in
            // field order with no gaps needs one comparison per member.
            for (std::size_t k = 0, i = next; k < n; ++k, ++i) {
                if (i == n) i = 0;
                if (names[i] == name) {
                    next = i + 1;
                    ++matched;
                    return &values[i];
                }
            }
            return nullptr;  // absent: the field keeps its creation value
        }
        template <class T>
        void operator()(std::string_view name, T& field) {
            if (const nrbf::value* v = find(name)) d.read(*v, field, where{record_traits<C>::name, name});
        }
        template <class X>
        void operator()(std::string_view name, std::vector<X>& field, as_array_t) {
            if (const nrbf::value* v = find(name))
                d.read_array(*v, field, where{record_traits<C>::name, name});
        }
    };

    struct name_collector {
        std::vector<std::string_view> names;
        template <class T>
        void operator()(std::string_view name, T&) {
            names.push_back(name);
        }
        template <class T>
        void operator()(std::string_view name, T&, as_array_t) {
            names.push_back(name);
        }
    };

    template <class C>
    void read_members(const nrbf::object& o, C& r) {
        const nrbf::class_info& ci = class_of(o);
        member_reader<C> reader{*this, m_plain_names[o.class_index], m_doc.values_of(o)};
        visit_fields(reader, r);
        // Each match accounts for one member of the class, so equal counts mean nothing is left
        // over. Fields absent from the file are fine; surplus members are not. The rest of the
        // method only finds out which message fits.
        if (reader.matched == ci.member_names.size()) return;
        name_collector fields;
        visit_fields(fields, r);
        for (std::string_view m : ci.member_names) {
            bool known = false;
            for (std::string_view f : fields.names) known = known || plain_member_name(m) == f;
            if (!known) fail(o.offset, "record " + quoted(ci.name) + " has unknown member " + quoted(m));
        }
        // All names are known, so the surplus comes from a repeated one: members x, x match the
        // field x once, leaving 1 against 2.
        fail(o.offset, "record " + quoted(ci.name) + " lists a member twice");
    }

    void read(const nrbf::value& v, bool& out, const where& at) {
        // The stored type has to match exactly; an int32 in a bool field fails rather than being
        // converted.
        if (v.kind != nrbf::value_kind::primitive || v.primitive != primitive_type::boolean)
            fail(v.offset, at.text() + ": expected a bool");
        out = v.boolean;
    }
    void read(const nrbf::value& v, std::int32_t& out, const where& at) {
        if (v.kind != nrbf::value_kind::primitive || v.primitive != primitive_type::int32)
            fail(v.offset, at.text() + ": expected an int32");
        out = v.int32;
    }
    void read(const nrbf::value& v, float& out, const where& at) {
        if (v.kind != nrbf::value_kind::primitive || v.primitive != primitive_type::single)
            fail(v.offset, at.text() + ": expected a float32");
        out = v.single;
    }
    void read(const nrbf::value& v, nullable_string& out, const where& at) {
        if (v.kind == nrbf::value_kind::null) {
            out.reset();
            return;
        }
        const nrbf::object& o = resolve(v, at);
        if (o.kind != nrbf::object_kind::string)
            fail(v.offset, at.text() + ": expected a string, found " + describe(o));
        out.emplace(o.text);
    }

    template <class E>
    requires std::is_enum_v<E>
    void read(const nrbf::value& v, E& out, const where& at) {
        constexpr std::string_view name = save_enum<E>::name;
        if (v.kind == nrbf::value_kind::null)
            fail(v.offset, at.text() + ": null where a " + std::string(name) + " belongs");
        const nrbf::object& o = resolve(v, at);
        if (o.kind != nrbf::object_kind::class_object || class_of(o).name != name)
            fail(v.offset, at.text() + ": expected a " + std::string(name) + ", found " + describe(o));
        const nrbf::class_info& ci = class_of(o);
        if (ci.member_names.size() != 1 || plain_member_name(ci.member_names[0]) != "value__")
            fail(o.offset, "enumeration " + quoted(name) + " must have the single member 'value__'");
        // With one member confirmed, first_value is the index of value__ itself.
        const nrbf::value& raw = m_doc.values[o.first_value];
        if (raw.kind != nrbf::value_kind::primitive || raw.primitive != primitive_type::int32)
            fail(raw.offset, "enumeration " + quoted(name) + ": 'value__' is not an int32");
        const auto e = static_cast<E>(raw.int32);
        // The check comes after the cast because save_enum_in_range takes the enumeration, and
        // nothing reaches out before it passes.
        if (!save_enum_in_range(e))
            fail(raw.offset,
                 at.text() + ": " + std::to_string(raw.int32) + " is no " + std::string(name) + " value");
        out = e;
    }

    template <class T, class... C>
    std::shared_ptr<T> in_family(const nrbf::object& o, const where& at, type_list<C...>) {
        // The object's position in m_doc.objects is its memo index, so o must be an element of
        // that vector and not a copy. The reference stays good through the recursion below because
        // m_memo is sized once in the constructor.
        memo_entry& memo = m_memo[static_cast<std::size_t>(&o - m_doc.objects.data())];
        std::shared_ptr<T> result;
        if (memo.ptr) {
            // Seen before: the same object, if its kind fits here.
            [[maybe_unused]] const bool found =
                ((memo.name == record_traits<C>::name ? (result = std::static_pointer_cast<C>(memo.ptr), true)
                                                      : false) ||
                 ...);
            // A kind from another family matches none of C, so an object shared between unrelated
            // fields ends here.
            if (!result)
                fail(o.offset, at.text() + ": object " + std::to_string(o.id) + " is a " + quoted(memo.name) +
                                   ", expected a " + quoted(record_traits<T>::name));
            return result;
        }
        const std::string_view name = class_of(o).name;
        auto build = [&]<class R>() {
            auto record = make_record<R>();
            memo = {record, record_traits<R>::name};  // before the members: sharing inside resolves here
            // The members may lead back to this object. Such a reference gets the memo's record
            // while it is still being filled, so the recursion ends.
            read_members(o, *record);
            result = std::move(record);
            return true;
        };
        [[maybe_unused]] const bool built =
            ((name == record_traits<C>::name ? build.template operator()<C>() : false) || ...);
        if (!result)
            fail(o.offset, at.text() + ": expected a " + quoted(record_traits<T>::name) + " record, found " +
                               describe(o));
        return result;
    }

    template <class T>
    void read(const nrbf::value& v, std::shared_ptr<T>& out, const where& at) {
        if (v.kind == nrbf::value_kind::null) {
            out.reset();
            return;
        }
        const nrbf::object& o = resolve(v, at);
        if (o.kind != nrbf::object_kind::class_object)
            fail(v.offset, at.text() + ": expected a " + quoted(record_traits<T>::name) + " record, found " +
                               describe(o));
        out = in_family<T>(o, at, typename family<T>::types{});
    }

    void spend_elements(std::size_t n, std::uint32_t offset) {
        // Lists and arrays are copied at each reference; a file that shares
        // them many times must not blow up memory.
        if (n > m_elements_left)
            fail(offset, "lists and arrays hold more elements than the file can justify");
        // The test above means this cannot wrap. With 5000 values in the document the budget is
        // 6024 elements over the whole load.
        m_elements_left -= n;
    }

    template <class X>
    void read_elements(const nrbf::object& array, std::size_t n, std::vector<X>& out, const where& at) {
        // The budget is charged before the resize, so a refused array is never allocated.
        spend_elements(n, array.offset);
        out.clear();
        out.resize(n);
        const nrbf::value* first = m_doc.values.data() + array.first_value;
        for (std::size_t i = 0; i < n; ++i) read(first[i], out[i], at);
    }

    template <class X>
    void read(const nrbf::value& v, std::vector<X>& out, const where& at) {
        out.clear();
        if (v.kind == nrbf::value_kind::null) return;  // the game never holds a missing list: read as empty
        const nrbf::object& list = resolve(v, at);
        const std::string_view expected = element_name<X>();
        if (list.kind != nrbf::object_kind::class_object || list_element(class_of(list).name) != expected)
            fail(v.offset,
                 at.text() + ": expected a list of " + std::string(expected) + ", found " + describe(list));
        const nrbf::class_info& ci = class_of(list);
        const nrbf::value* items = nullptr;
        const nrbf::value* size = nullptr;
        const nrbf::value* version = nullptr;
        for (std::size_t i = 0; i < ci.member_names.size(); ++i) {
            const std::string_view m = plain_member_name(ci.member_names[i]);
            const nrbf::value* slot = &m_doc.values[list.first_value + i];
            if (m == "_items")
                items = slot;
            else if (m == "_size")
                size = slot;
            else if (m == "_version")
                version = slot;
            else
                fail(list.offset, "list has unknown member " + quoted(ci.member_names[i]));
        }
        // Three members with all three pointers set also rules out repeats: _items, _items, _size
        // has the right number but leaves version null.
        if (!items || !size || !version || ci.member_names.size() != 3)
            fail(list.offset, "a list needs exactly the members _items, _size and _version");
        std::int32_t count = 0;
        std::int32_t ignored = 0;
        const where list_at{"list", "_size"};
        read(*size, count, list_at);
        read(*version, ignored, where{"list", "_version"});
        if (count < 0) fail(size->offset, "list size " + std::to_string(count) + " is negative");
        if (items->kind == nrbf::value_kind::null) {
            if (count != 0) fail(items->offset, "list of size " + std::to_string(count) + " has no items");
            return;
        }
        const nrbf::object& array = resolve(*items, where{"list", "_items"});
        if (array.kind != nrbf::object_kind::array)
            fail(items->offset, "list items are " + describe(array) + ", not an array");
        // count is known not to be negative, so the cast keeps its value. The array may be longer
        // than the list: with a capacity of 8 and a size of 5, five elements are read and the
        // spare ones ignored.
        if (static_cast<std::uint32_t>(count) > array.value_count)
            fail(size->offset, "list size " + std::to_string(count) + " exceeds its capacity " +
                                   std::to_string(array.value_count));
        read_elements(array, static_cast<std::size_t>(count), out, at);
    }

    template <class X>
    void read_array(const nrbf::value& v, std::vector<X>& out, const where& at) {
        out.clear();
        if (v.kind == nrbf::value_kind::null) return;
        const nrbf::object& array = resolve(v, at);
        if (array.kind != nrbf::object_kind::array)
            fail(v.offset, at.text() + ": expected an array, found " + describe(array));
        // A bare array has no separate size, so its full length is read.
        read_elements(array, array.value_count, out, at);
    }

    const nrbf::document& m_doc;
    std::vector<memo_entry> m_memo;                            // by object index
    std::vector<std::vector<std::string_view>> m_plain_names;  // by class index
    std::size_t m_elements_left;
};

}  // namespace

std::vector<std::uint8_t> write_save(const GameSave& game) {
    return encoder().run(game);
}

save_read_result read_save(std::span<const std::uint8_t> bytes) {
    save_read_result result;
    // parsed has to live through the decoding, as the decoder keeps a reference to its document.
    nrbf::parse_result parsed = nrbf::parse(bytes);
    if (!parsed.ok()) {
        result.error = std::move(parsed.error);
        return result;
    }
    // Only decode_error is turned into a message; other exceptions, such as a failed allocation,
    // go on to the caller.
    try {
        result.game = decoder(parsed.doc).run();
    } catch (const decode_error& e) {
        result.game.reset();
        result.error = "byte " + std::to_string(e.offset) + ": " + e.message;
    }
    return result;
}

}  // namespace save
