#pragma once
// System services: opening a web page in the browser and the device's
// preferred languages. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Only absolute http:// or https:// addresses without spaces or control
// characters are accepted: the address may come from settings or data.
bool is_web_url(std::string_view url);

// Opens `url` in the system browser. Returns false, with a log line, for an
// address is_web_url refuses or when the system cannot open it.
bool open_url(std::string_view url);

// Replaces how addresses are opened (tests and headless builds record them
// instead); an empty function restores the system browser. Only addresses
// that pass is_web_url reach the opener.
using url_opener = std::function<bool(std::string_view url)>;
void set_url_opener(url_opener opener);

// The user's languages, most preferred first, as lower-case ISO 639 codes
// ("en", "ru"), each once. Empty when the system names none.
std::vector<std::string> preferred_languages();
// Test hook: a fixed answer for preferred_languages(); none restores the
// system's. The codes are normalised the same way as the system's.
void set_preferred_languages_override(std::optional<std::vector<std::string>> languages);

// Reduces a locale name such as "en_US", "pt-BR" or "RU" to its language
// code; none when it does not start with 2 or 3 letters.
std::optional<std::string> language_code(std::string_view locale);

}  // namespace platform
