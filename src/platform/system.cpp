/*
 * Opens web addresses and reports the user's languages, with a replaceable source for both.
 * Addresses are checked before either the installed opener or SDL sees them; locale names, from
 * SDL or from the override, are reduced to language codes by the same steps. The opener and the
 * override live in one shared state without a lock.
 */
#include "platform/system.h"

#include <SDL.h>

#include <algorithm>

#include "platform/log.h"

namespace platform {
namespace {

struct system_state {
    url_opener opener;
    std::optional<std::vector<std::string>> languages;
};

system_state& state() {
    static system_state s;
    return s;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only s is lowered; prefix must already be lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(s[i]) != prefix[i]) return false;
    }
    return true;
}

// Keeps the first of equal codes, so the order of preference survives: en_US, en_GB, ru gives en,
// ru.
std::vector<std::string> normalised(const std::vector<std::string>& locales) {
    std::vector<std::string> out;
    for (const auto& l : locales) {
        auto code = language_code(l);
        if (code && std::find(out.begin(), out.end(), *code) == out.end()) out.push_back(std::move(*code));
    }
    return out;
}

bool sdl_open(std::string_view url) {
    const std::string text(url);
    if (SDL_OpenURL(text.c_str()) != 0) {
        log_warning(cat("cannot open '", url, "': ", SDL_GetError()));
        return false;
    }
    return true;
}

}  // namespace

bool is_web_url(std::string_view url) {
    std::size_t rest = 0;
    if (starts_with_nocase(url, "https://")) {
        rest = 8;
    } else if (starts_with_nocase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    if (url.size() == rest || url[rest] == '/') return false;  // no host
    for (const char c : url) {
        // As a signed char, bytes of 0x80 and up would be negative and caught by the <= 0x20 test;
        // unsigned, UTF-8 text passes.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

bool open_url(std::string_view url) {
    if (!is_web_url(url)) {
        log_warning(cat("refused to open '", url, "': not an http or https address"));
        return false;
    }
    const auto& opener = state().opener;
    return opener ? opener(url) : sdl_open(url);
}

void set_url_opener(url_opener opener) {
    state().opener = std::move(opener);
}

std::optional<std::string> language_code(std::string_view locale) {
    std::size_t n = 0;
    while (n < locale.size() && is_letter(locale[n])) ++n;
    // The whole run of letters counts, so "english" with 7 is refused rather than cut to "en".
    if (n < 2 || n > 3) return std::nullopt;
    if (n < locale.size() && locale[n] != '_' && locale[n] != '-' && locale[n] != '.' && locale[n] != '@') {
        return std::nullopt;
    }
    std::string code(locale.substr(0, n));
    for (char& c : code) c = lower(c);
    return code;
}

std::vector<std::string> preferred_languages() {
    const auto& s = state();
    // An override that holds an empty list still counts as set and yields no languages.
    if (s.languages) return normalised(*s.languages);
    std::vector<std::string> names;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (locales == nullptr) return {};
    // The array ends at an entry with a null language; the names are copied before it is freed.
    for (const SDL_Locale* l = locales; l->language != nullptr; ++l) names.emplace_back(l->language);
    SDL_free(locales);
    return normalised(names);
}

void set_preferred_languages_override(std::optional<std::vector<std::string>> languages) {
    state().languages = std::move(languages);
}

}  // namespace platform
