#pragma once
// The five JSON records of the shared store, written with their keys in the
// fixed order, integers as JSON integers, floats in their shortest form and
// enumerations as their values:
//   DatabaseBaseInfo    {name, base_pos, planet, user_id}
//   DatabaseBaseData    {blocks: [{block_type, trs}]}
//   MessageDateDatabase {message, pos, planet, user_id}
//   BaseReport          {system_seed, user_id, base_id}
//   MessageReport       {system_seed, user_id, message_id}
// A TRS is {xp, yp, zp, xa, ya, za, wa, xs, ys, zs}.
//
// Reading: what comes from the store is untrusted. A missing key leaves its
// field at the default and unknown keys are ignored; a value of the wrong
// kind (text for a number, a float for an integer, a non-finite or
// out-of-range number, an unknown block type) rejects the whole record, with
// the reason in `error` for the log line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "save/save_records.h"

namespace online {

std::string DatabaseBaseInfo_json(const BaseInfo& info);
std::string DatabaseBaseData_json(const BaseData& base);
std::string MessageDateDatabase_json(const MessageData& m);
std::string BaseReport_json(const BaseInfo& info);
std::string MessageReport_json(std::int32_t system_seed, const MessageData& m);

// base_id and system_seed are not in the record; the caller sets them.
std::optional<BaseInfo> read_DatabaseBaseInfo(std::string_view json, std::string& error);
std::optional<std::vector<std::shared_ptr<BaseBlock>>> read_DatabaseBaseData(std::string_view json,
                                                                             std::string& error);
// id and system_seed are not in the record; the caller sets them.
std::optional<MessageData> read_MessageDateDatabase(std::string_view json, std::string& error);

}  // namespace online
