/*
 * Reads a byte stream of the object-graph format in one forward pass and builds a flat document,
 * or stops at the first fault with its byte offset. parse() drives a one-shot parser: run() checks
 * the stream header, then hands top-level records to library() or object_record(), which recurses
 * through class_record(), array_elements() and record_value() for objects written inline. A class
 * object or array first reserves its block of values, is then registered under its id, and only
 * then has its contents read, so nested objects can append to the same tables meanwhile. Reads
 * share one cursor, m_pos, that moves only after a check of the bytes left.
 */
#include "save/nrbf_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace save::nrbf {
namespace {

// Thrown inside the parser only; parse() turns it into the result.
struct parse_error {
    // Start of the faulty record or field where the caller kept it, otherwise the cursor position
    // at the time of the fault.
    std::uint32_t offset;
    // Without the position; parse() puts "byte N: " in front.
    std::string message;
};

// Takes the raw byte because error messages also need a text for values outside the enum: those
// match no case and reach the last return.
std::string_view record_type_name(std::uint8_t t) {
    switch (static_cast<record_type>(t)) {
        case record_type::serialized_stream_header:
            return "stream header";
        case record_type::class_with_id:
            return "class-with-id";
        case record_type::system_class_with_members:
            return "system class";
        case record_type::class_with_members:
            return "class";
        case record_type::system_class_with_members_and_types:
            return "system class with types";
        case record_type::class_with_members_and_types:
            return "class with types";
        case record_type::binary_object_string:
            return "string";
        case record_type::binary_array:
            return "array";
        case record_type::member_primitive_typed:
            return "typed primitive";
        case record_type::member_reference:
            return "member reference";
        case record_type::object_null:
            return "null";
        case record_type::message_end:
            return "end";
        case record_type::binary_library:
            return "library";
        case record_type::object_null_multiple_256:
            return "null run";
        case record_type::object_null_multiple:
            return "null run";
        case record_type::array_single_primitive:
            return "primitive array";
        case record_type::array_single_object:
            return "object array";
        case record_type::array_single_string:
            return "string array";
    }
    return "unknown record";
}

// Fixed size of a primitive in the stream, 0 for those we do not accept
// (char and decimal are variable-length and no save record uses them).
std::size_t primitive_size(primitive_type t) {
    // The 0 doubles as the "unsupported" mark that primitive_code() tests, so a type listed here
    // is at once accepted everywhere. Sizes must stay at 8 or below, since raw() copies them into
    // a 64-bit integer.
    switch (t) {
        case primitive_type::boolean:
        case primitive_type::byte:
        case primitive_type::sbyte:
            return 1;
        case primitive_type::int16:
        case primitive_type::uint16:
            return 2;
        case primitive_type::int32:
        case primitive_type::uint32:
        case primitive_type::single:
            return 4;
        case primitive_type::int64:
        case primitive_type::uint64:
        case primitive_type::float64:
        case primitive_type::time_span:
        case primitive_type::date_time:
            return 8;
        default:
            return 0;
    }
}

// Decodes each sequence to its code point rather than only matching bit patterns, because overlong
// forms, surrogates and values past 0x10FFFF have well-formed bytes. An empty string is valid.
bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // n counts the continuation bytes after the lead byte, cp collects the payload bits. For
        // C3 A9, n is 1 and cp goes from 3 to (3 << 6) | 0x29 = 0xE9.
        int n;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            // A continuation byte with no lead (0x80 to 0xBF), or a lead of 0xF8 and above.
            return false;
        }
        // Must come before the loop, which reads up to p[n].
        if (end - p < n + 1) return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Smallest code point that needs n continuation bytes; entry 0 is never used, as ASCII was
        // handled above. C0 80 decodes to 0, below 0x80, and is refused as overlong.
        static constexpr unsigned min_for_length[] = {0, 0x80, 0x800, 0x10000};
        if (cp < min_for_length[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += n + 1;
    }
    return true;
}

class parser {
public:
    explicit parser(std::span<const std::uint8_t> in) : m_in(in) {
        // The length of an array does not bound its cost in bytes: a null run of 5 bytes can stand
        // for millions of elements. The budget ties the number of values to the input size
        // instead: 1000 bytes allow 20096 values, and from about 512 KiB on the fixed cap applies.
        const std::size_t budget = in.size() * 16 + 4096;
        m_value_budget = budget < k_max_values ? budget : k_max_values;
        // Every object and value takes at least a byte or so of input: these
        // guesses bound nothing but save regrowth on real files.
        const std::size_t size = in.size() < k_max_input_bytes ? in.size() : k_max_input_bytes;
        // The size used here is clamped because the constructor runs before run() has refused an
        // oversized input.
        m_doc.values.reserve(size / 5);
        m_doc.objects.reserve(size / 24);
        m_id_limit = size / 2 + 16;
    }

    // Call once: the document is moved out at the end. The size check comes first because offsets
    // are kept in 32 bits and pos() narrows the cursor without a check of its own.
    document run() {
        if (m_in.size() > k_max_input_bytes)
            fail(0, "file larger than " + std::to_string(k_max_input_bytes) + " bytes");
        const std::uint32_t at = pos();
        if (u8() != static_cast<std::uint8_t>(record_type::serialized_stream_header))
            fail(at, "not a serialized object graph (no stream header)");
        m_doc.root_id = i32();
        i32();  // header id, unused
        const std::int32_t major = i32();
        const std::int32_t minor = i32();
        if (major != 1 || minor != 0)
            fail(at, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        if (m_doc.root_id == 0) fail(at, "stream header names no root object");
        // Top-level records follow each other without a count; only the end record leaves the
        // loop. If it is absent, the next u8() fails at the end of the input.
        for (;;) {
            const std::uint32_t rec_at = pos();
            const std::uint8_t t = u8();
            if (t == static_cast<std::uint8_t>(record_type::message_end)) break;
            if (t == static_cast<std::uint8_t>(record_type::binary_library)) {
                library(rec_at);
                continue;
            }
            if (!is_object_record(t))
                fail(rec_at, "unexpected " + std::string(record_type_name(t)) + " record (type " +
                                 std::to_string(t) + ") at top level");
            // The returned id is not needed here, as the object is already in the document. Depth
            // 0 is the top level.
            object_record(t, rec_at, 0);
        }
        if (pos() != m_in.size())
            fail(pos(), std::to_string(m_in.size() - pos()) + " trailing bytes after the end record");
        // Can be tested only now, since the root may be defined by any record of the stream, at
        // top level or nested. Other references are left unchecked.
        if (!m_doc.find(m_doc.root_id))
            fail(0, "root object " + std::to_string(m_doc.root_id) + " is missing");
        return std::move(m_doc);
    }

private:
    // Room for two arrays of the greatest accepted length.
    static constexpr std::size_t k_max_values = 8u << 20;

    // Unwinds from any nesting depth straight to parse(), so no reading method returns an error
    // code and code after a failed check never runs.
    [[noreturn]] static void fail(std::uint32_t offset, std::string message) {
        throw parse_error{offset, std::move(message)};
    }

    std::uint32_t pos() const { return static_cast<std::uint32_t>(m_pos); }
    // Cannot wrap around, because m_pos never passes the end: u8(), raw() and string_body() call
    // need() before they advance it.
    std::size_t left() const { return m_in.size() - m_pos; }

    void need(std::size_t n) {
        if (left() < n)
            fail(pos(), "unexpected end of file (" + std::to_string(n) + " bytes needed, " +
                            std::to_string(left()) + " left)");
    }
    std::uint8_t u8() {
        need(1);
        return m_in[m_pos++];
    }
    // Little-endian bytes as an integer (every device the game runs on is little-endian).
    std::uint64_t raw(std::size_t n) {
        static_assert(std::endian::native == std::endian::little);
        // n is at most 8. Bytes not copied stay zero, so short values are zero-extended, not
        // sign-extended: an int16 of -1 comes back as 0xFFFF.
        need(n);
        std::uint64_t v = 0;
        std::memcpy(&v, m_in.data() + m_pos, n);
        m_pos += n;
        return v;
    }
    // Going through uint32 keeps exactly the four bytes read, so FF FF FF FF gives -1.
    std::int32_t i32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(raw(4))); }

    // Reads a 32-bit count and refuses negatives, which is what lets callers cast the result to an
    // unsigned size. A fault is reported at the count itself, not after it.
    std::int32_t count(std::string_view what, std::int32_t max) {
        const std::uint32_t at = pos();
        const std::int32_t n = i32();
        if (n < 0 || n > max)
            fail(at, std::string(what) + " " + std::to_string(n) + " out of range (0 to " +
                         std::to_string(max) + ")");
        return n;
    }

    // Reads a length prefix and that many bytes of UTF-8. The result is a view into the input, not
    // a copy, so it lives only as long as the input does.
    std::string_view string_body(std::string_view what) {
        const std::uint32_t at = pos();
        std::uint32_t length = 0;
        // Each prefix byte holds 7 bits of the length, lowest group first, and its top bit says
        // that another follows. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300. The shift test
        // allows five bytes at most.
        for (int shift = 0;; shift += 7) {
            if (shift > 28) fail(at, std::string(what) + ": malformed length prefix");
            const std::uint8_t b = u8();
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (length > k_max_string_bytes)
            fail(at, std::string(what) + " of " + std::to_string(length) + " bytes is too long");
        // Needed before the view is made, since valid_utf8() reads all of it.
        need(length);
        std::string_view s(reinterpret_cast<const char*>(m_in.data() + m_pos), length);
        if (!valid_utf8(s)) fail(at, std::string(what) + " is not valid UTF-8");
        m_pos += length;
        return s;
    }

    // Reads the id of a new object without registering it; the caller does that later through
    // add_object(). No other object record may be read between the two, or the duplicate test
    // would miss it. Negative ids are accepted.
    std::int32_t object_id(std::string_view what) {
        const std::uint32_t at = pos();
        const std::int32_t id = i32();
        if (id == 0) fail(at, std::string(what) + " has object id 0");
        if (m_doc.index_of(id) != document::k_no_object)
            fail(at, "object id " + std::to_string(id) + " defined twice");
        return id;
    }

    // Called for library records both at top level and in front of a value. Library ids have a
    // table of their own and may equal object ids.
    void library(std::uint32_t at) {
        const std::int32_t id = i32();
        if (m_doc.libraries.count(id)) fail(at, "library id " + std::to_string(id) + " defined twice");
        m_doc.libraries.emplace(id, string_body("library name"));
    }

    // The declaration must come earlier in the stream than the use; there is no second look once
    // the parse is over.
    void check_library(std::uint32_t at, std::int32_t id) {
        if (!m_doc.libraries.count(id)) fail(at, "library id " + std::to_string(id) + " was not declared");
    }

    // Appends n null values and returns the index of the first. The block stays contiguous while
    // nested objects append theirs behind it, but the vector may move, so callers must keep the
    // index and not a pointer or reference.
    std::uint32_t reserve_values(std::size_t n, std::uint32_t at) {
        if (m_doc.values.size() + n > m_value_budget)
            fail(at,
                 "too many values for a file of this size (limit " + std::to_string(m_value_budget) + ")");
        const auto first = static_cast<std::uint32_t>(m_doc.values.size());
        m_doc.values.resize(m_doc.values.size() + n);
        return first;
    }

    // Appends the object and makes its id known to index_of(). The objects vector may move, so a
    // pointer obtained from find() must not be used after this call.
    std::uint32_t add_object(object o) {
        const auto index = static_cast<std::uint32_t>(m_doc.objects.size());
        // Ids up to about the input size (the dense case) index arrays; the
        // limit keeps a hostile id from sizing an allocation.
        auto dense = [&](std::vector<std::uint32_t>& v, std::size_t k) {
            if (k >= m_id_limit) return false;
            // New slots are filled with k_no_object, so ids that were skipped still read as
            // undefined.
            if (k >= v.size()) v.resize(std::max(k + 1, v.size() * 2), document::k_no_object);
            v[k] = index;
            return true;
        };
        // INT32_MIN is tested first because its negation does not fit 32 bits. Id 0 does not get
        // here: object_id() refuses it.
        const bool stored =
            o.id > 0 ? dense(m_doc.index_positive, static_cast<std::size_t>(o.id))
                     : o.id != INT32_MIN && dense(m_doc.index_negative, static_cast<std::size_t>(-o.id));
        if (!stored) m_doc.index_other.emplace(o.id, index);
        m_doc.objects.push_back(o);
        return index;
    }

    // True for the records that define an object with an id. References, nulls, typed primitives
    // and libraries are values or declarations and give false, as do bytes outside the enum.
    static bool is_object_record(std::uint8_t t) {
        switch (static_cast<record_type>(t)) {
            case record_type::class_with_id:
            case record_type::system_class_with_members:
            case record_type::class_with_members:
            case record_type::system_class_with_members_and_types:
            case record_type::class_with_members_and_types:
            case record_type::binary_object_string:
            case record_type::binary_array:
            case record_type::array_single_primitive:
            case record_type::array_single_object:
            case record_type::array_single_string:
                return true;
            default:
                return false;
        }
    }

    // The only way a primitive type from the stream gets in, so later code can rely on
    // primitive_size() being nonzero.
    primitive_type primitive_code(std::uint32_t at) {
        const auto p = static_cast<primitive_type>(u8());
        if (primitive_size(p) == 0)
            fail(at, "unsupported primitive type " + std::to_string(static_cast<int>(p)));
        return p;
    }

    void member_type_infos(std::vector<member_type>& types, std::int32_t n) {
        // Two passes, because the stream holds the type bytes of all members first and the extra
        // details after them. For 00 01 00 08 08 with n = 3, the first pass reads primitive,
        // string, primitive; the second reads one int32 code for each of the two primitives and
        // nothing for the string.
        types.resize(static_cast<std::size_t>(n));
        for (auto& t : types) {
            const std::uint32_t at = pos();
            const std::uint8_t b = u8();
            if (b > static_cast<std::uint8_t>(binary_type::primitive_array))
                fail(at, "unknown member type " + std::to_string(b));
            t.type = static_cast<binary_type>(b);
        }
        for (auto& t : types) {
            const std::uint32_t at = pos();
            switch (t.type) {
                case binary_type::primitive:
                case binary_type::primitive_array:
                    t.primitive = primitive_code(at);
                    break;
                case binary_type::system_class:
                    t.class_name = string_body("class name");
                    break;
                case binary_type::class_type:
                    t.class_name = string_body("class name");
                    t.library_id = i32();
                    check_library(at, t.library_id);
                    break;
                default:
                    // Strings, objects and arrays of them carry no details; reading a byte here
                    // would shift everything after it.
                    break;
            }
        }
    }

    // Class records; `t` already read.
    std::int32_t class_record(std::uint8_t t, std::uint32_t at, int depth) {
        // Both forms end the same way: class_index names a description in m_doc.classes, either
        // shared with an earlier object or added here, and the members are then read by it.
        const auto rt = static_cast<record_type>(t);
        const std::int32_t id = object_id("class record");
        std::uint32_t class_index;
        if (rt == record_type::class_with_id) {
            const std::uint32_t meta_at = pos();
            const std::int32_t meta_id = i32();
            const object* meta = m_doc.find(meta_id);
            if (!meta || meta->kind != object_kind::class_object)
                fail(meta_at, "class-with-id refers to " + std::to_string(meta_id) +
                                  ", which is no earlier class object");
            // Only the index is taken, so it does not matter that add_object() below may move the
            // objects. The earlier object may be one whose members are still being read, as it is
            // registered before them.
            class_index = meta->class_index;
        } else {
            class_info ci;
            ci.offset = at;
            ci.name = string_body("class name");
            const std::int32_t n = count("member count", k_max_members);
            // Each name takes at least its one-byte length prefix, so more members than bytes left
            // cannot be real. Tested before the reserve below.
            if (static_cast<std::size_t>(n) > left()) fail(at, "member count exceeds the file");
            ci.member_names.reserve(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) {
                std::string_view m = string_body("member name");
                for (std::string_view prev : ci.member_names)
                    if (prev == m)
                        fail(at, "member '" + std::string(m) + "' listed twice in class '" +
                                     std::string(ci.name) + "'");
                ci.member_names.push_back(m);
            }
            // From here the order is fixed by the format: type details after the names, the
            // library id last.
            if (rt == record_type::system_class_with_members_and_types ||
                rt == record_type::class_with_members_and_types) {
                member_type_infos(ci.member_types, n);
            } else {
                // The default member type is object, which sends member_value() to record_value()
                // for each member.
                ci.member_types.assign(static_cast<std::size_t>(n),
                                       member_type{});  // untyped: every value is a record
            }
            if (rt == record_type::class_with_members || rt == record_type::class_with_members_and_types) {
                const std::uint32_t lib_at = pos();
                ci.library_id = i32();
                check_library(lib_at, ci.library_id);
            }
            // Members are read only after this, so inline objects of the same class can refer to
            // the description.
            class_index = static_cast<std::uint32_t>(m_doc.classes.size());
            m_doc.classes.push_back(std::move(ci));
        }
        const std::size_t n = m_doc.classes[class_index].member_names.size();
        object o;
        o.kind = object_kind::class_object;
        o.id = id;
        o.offset = at;
        o.class_index = class_index;
        // The local copy of the object keeps first_value valid while nested records make the
        // vectors move.
        o.first_value = reserve_values(n, at);
        o.value_count = static_cast<std::uint32_t>(n);
        // Must come before the members: an inline object among them may name this one as its
        // class-with-id source, and a nested record reusing the id is caught as a duplicate.
        add_object(o);
        for (std::size_t i = 0; i < n; ++i) {
            // Copy: member_value may grow classes and values.
            const member_type type = m_doc.classes[class_index].member_types[i];
            // Read into a local first and stored by index afterwards, since the call may
            // reallocate m_doc.values.
            value v = member_value(type, depth);
            m_doc.values[o.first_value + i] = v;
        }
        return id;
    }

    // Reads a bare primitive, with no record byte in front. Only boolean, int32 and single get a
    // typed union member; the others, float64 included, stay as raw bits for the user of the
    // document to convert according to v.primitive.
    value primitive_value(primitive_type p) {
        value v;
        v.kind = value_kind::primitive;
        v.primitive = p;
        v.offset = pos();
        const std::uint64_t bits = raw(primitive_size(p));
        switch (p) {
            case primitive_type::boolean:
                // Any nonzero byte counts as true.
                v.boolean = bits != 0;
                break;
            case primitive_type::int32:
                v.int32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
                break;
            case primitive_type::single: {
                const auto u = static_cast<std::uint32_t>(bits);
                std::memcpy(&v.single, &u, 4);
                break;
            }
            default:
                v.bits = bits;
                break;
        }
        return v;
    }

    value member_value(const member_type& type, int depth) {
        // Typed primitives stand in the stream without a record byte; every other member type is a
        // full record. The declared class or string type is not compared with the record found.
        if (type.type == binary_type::primitive) return primitive_value(type.primitive);
        // Stays 0: with in_array false, a null run is refused.
        std::int32_t nulls = 0;
        value v = record_value(depth, false, nulls);
        return v;
    }

    // One value record: a reference, a null, an inline object or a typed
    // primitive. In arrays a null run may stand for several elements.
    value record_value(int depth, bool in_array, std::int32_t& null_run) {
        // Loops only for library records, which may precede a value without being one. null_run is
        // written only for null runs, so callers must set it to 0 beforehand.
        for (;;) {
            const std::uint32_t at = pos();
            const std::uint8_t t = u8();
            value v;
            v.offset = at;
            switch (static_cast<record_type>(t)) {
                case record_type::binary_library:
                    library(at);
                    continue;
                case record_type::object_null:
                    // v is still as constructed, a null, with only its offset set.
                    return v;
                case record_type::member_reference: {
                    v.kind = value_kind::object;
                    // The target need not exist yet, so the id is stored without a lookup.
                    v.object_id = i32();
                    if (v.object_id == 0) fail(at, "member reference to object id 0");
                    return v;
                }
                case record_type::member_primitive_typed: {
                    const primitive_type p = primitive_code(pos());
                    v = primitive_value(p);
                    // Moves the offset from the payload back to the record byte, as for the other
                    // record kinds.
                    v.offset = at;
                    return v;
                }
                case record_type::object_null_multiple_256:
                case record_type::object_null_multiple: {
                    if (!in_array) fail(at, "null run outside an array");
                    // The short form has a one-byte length, up to 255; the long form has a 32-bit
                    // one.
                    null_run = t == static_cast<std::uint8_t>(record_type::object_null_multiple_256)
                                   ? static_cast<std::int32_t>(u8())
                                   : count("null run length", k_max_array_length);
                    // Without this an empty run would look to array_elements() like an ordinary
                    // single null.
                    if (null_run < 1) fail(at, "empty null run");
                    return v;
                }
                default:
                    if (!is_object_record(t))
                        fail(at, "unexpected " + std::string(record_type_name(t)) + " record (type " +
                                     std::to_string(t) + ") where a value belongs");
                    v.kind = value_kind::object;
                    // The inline object goes into the document as an object of its own, and the
                    // value holds just its id, exactly like a reference.
                    v.object_id = object_record(t, at, depth + 1);
                    return v;
            }
        }
    }

    // The record byte t is already consumed and at is its offset. Returns the id of the object
    // added. Each inline level adds 1 to depth, which bounds the recursion and so the stack: depth
    // 32 is accepted, 33 fails.
    std::int32_t object_record(std::uint8_t t, std::uint32_t at, int depth) {
        if (depth > k_max_depth) fail(at, "records nested deeper than " + std::to_string(k_max_depth));
        switch (static_cast<record_type>(t)) {
            case record_type::binary_object_string: {
                object o;
                o.kind = object_kind::string;
                o.id = object_id("string");
                o.offset = at;
                o.text = string_body("string");
                add_object(o);
                return o.id;
            }
            case record_type::binary_array:
                return binary_array(at, depth);
            case record_type::array_single_primitive: {
                const std::int32_t id = object_id("array");
                const std::int32_t n = count("array length", k_max_array_length);
                const primitive_type p = primitive_code(pos());
                // With at most 4194304 elements of 8 bytes the product is 33554432, so it cannot
                // overflow.
                if (static_cast<std::size_t>(n) * primitive_size(p) > left())
                    fail(at, "array longer than the file");
                object o;
                o.kind = object_kind::array;
                o.id = id;
                o.offset = at;
                o.element_type = {binary_type::primitive, p, {}, 0};
                o.first_value = reserve_values(static_cast<std::size_t>(n), at);
                o.value_count = static_cast<std::uint32_t>(n);
                add_object(o);
                for (std::int32_t i = 0; i < n; ++i)
                    m_doc.values[o.first_value + static_cast<std::uint32_t>(i)] = primitive_value(p);
                return id;
            }
            case record_type::array_single_object:
            case record_type::array_single_string: {
                const std::int32_t id = object_id("array");
                const std::int32_t n = count("array length", k_max_array_length);
                const binary_type bt = t == static_cast<std::uint8_t>(record_type::array_single_string)
                                           ? binary_type::string
                                           : binary_type::object;
                return array_elements(id, at, n, member_type{bt, primitive_type::none, {}, 0}, depth);
            }
            default:
                // Treats whatever remains as a class record, so callers must have passed t through
                // is_object_record().
                return class_record(t, at, depth);
        }
    }

    std::int32_t binary_array(std::uint32_t at, int depth) {
        // Differs from the single-array records in that kind, rank and length precede an explicit
        // element type. Rank 1 means exactly one length follows.
        const std::int32_t id = object_id("array");
        const std::uint32_t kind_at = pos();
        const std::uint8_t array_kind = u8();
        const std::int32_t rank = i32();
        if (array_kind != 0 || rank != 1)
            fail(kind_at, "only single-dimensional zero-based arrays are supported (kind " +
                              std::to_string(array_kind) + ", rank " + std::to_string(rank) + ")");
        const std::int32_t n = count("array length", k_max_array_length);
        std::vector<member_type> type;
        // An array has one element type, written like that of a class with a single member.
        member_type_infos(type, 1);
        return array_elements(id, at, n, type[0], depth);
    }

    // Shared end of the array records that hold a general element type. Registers the array before
    // its elements, so they may refer back to it.
    std::int32_t array_elements(std::int32_t id, std::uint32_t at, std::int32_t n, const member_type& type,
                                int depth) {
        object o;
        o.kind = object_kind::array;
        o.id = id;
        o.offset = at;
        o.element_type = type;
        o.first_value = reserve_values(static_cast<std::size_t>(n), at);
        o.value_count = static_cast<std::uint32_t>(n);
        add_object(o);
        if (type.type == binary_type::primitive) {
            if (static_cast<std::size_t>(n) * primitive_size(type.primitive) > left())
                fail(at, "array longer than the file");
            for (std::int32_t i = 0; i < n; ++i)
                m_doc.values[o.first_value + static_cast<std::uint32_t>(i)] = primitive_value(type.primitive);
            return id;
        }
        // i advances by one for a value and by the whole run for nulls. With n = 5 and i = 1 a run
        // of 4 ends the array exactly, while a run of 5 fails.
        for (std::int32_t i = 0; i < n;) {
            std::int32_t run = 0;
            const value v = record_value(depth, true, run);
            if (run > 0) {
                if (run > n - i)
                    fail(v.offset, "null run of " + std::to_string(run) + " overflows the array");
                // Elements covered by a run keep offset 0, unlike a single null, which records its
                // own position.
                i += run;  // values were created as nulls
                continue;
            }
            m_doc.values[o.first_value + static_cast<std::uint32_t>(i)] = v;
            ++i;
        }
        return id;
    }

    // Not owned. Names and texts in the document are views into these bytes.
    std::span<const std::uint8_t> m_in;
    // Next unread byte; never greater than m_in.size().
    std::size_t m_pos = 0;
    // Limit for the values of the whole document, not of one array.
    std::size_t m_value_budget = 0;
    // Ids whose magnitude reaches this go to the map instead of the index arrays.
    std::size_t m_id_limit = 0;
    document m_doc;
};

}  // namespace

// Faults found in the input come back in the result; other exceptions, such as a failed
// allocation, pass through to the caller. An empty input gives "byte 0: unexpected end of file (1
// bytes needed, 0 left)".
parse_result parse(std::span<const std::uint8_t> input) {
    parse_result r;
    try {
        r.doc = parser(input).run();
    } catch (const parse_error& e) {
        // On a fault the caller gets an empty document, never a partly filled one.
        r.doc = document{};
        r.error = "byte " + std::to_string(e.offset) + ": " + e.message;
        r.error_offset = e.offset;
    }
    return r;
}

}  // namespace save::nrbf
