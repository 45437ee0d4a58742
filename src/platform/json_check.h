#pragma once
// The one syntax rule for data files read with nlohmann-json, which keeps no
// lines and lets a repeated key win silently: the text is first read by the
// line-keeping reader (platform/json_lines.h), and its syntax errors and
// repeated keys are appended to `errors` as "file:line: ..." lines. True when
// there were none; the loader refuses the file otherwise, as it does for its
// own field errors. (A header of its own: json_lines.h's namespace
// platform::json would clash with the loaders' `json` alias.)

#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool check_data_text(std::string_view text, std::string_view file, std::vector<std::string>& errors);

}  // namespace platform
