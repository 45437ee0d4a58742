/*
 * Tests the URL opener and the language queries. open_url filters addresses before passing them to
 * an opener installed by the test, so no browser is started. The language tests reduce locale
 * names to short codes and build the preferred list from an override. Both the opener and the
 * override outlive the call that sets them, so the tests reset them before they end.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace platform {
namespace {

TEST(System, OnlyWebAddressesReachTheOpener) {
    std::vector<std::string> opened;
    // The lambda holds a reference to the local vector, so it must be uninstalled before this test
    // returns.
    set_url_opener([&](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    struct row {
        const char* url;
        bool accepted;
    };
    const row rows[] = {
        {"https://example.org/privacy", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/a?b=c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"https://", false},
        {"https:///path", false},
        {"https://a b", false},
        {"https://a\nb", false},
        {"", false},
        {"example.org", false},
        {" https://example.org", false},
        {"-https://x", false},
    };
    log_capture capture;
    int refused = 0;
    for (const auto& r : rows) {
        EXPECT_EQ(r.accepted, open_url(r.url)) << r.url;
        if (!r.accepted) ++refused;
    }
    set_url_opener({});
    EXPECT_EQ((std::vector<std::string>{"https://example.org/privacy", "http://example.org",
                                        "HTTPS://Example.org/a?b=c"}),
              opened);
    // Eleven rows are refused, and each must log one warning.
    EXPECT_EQ(refused, capture.count(log_level::warning, "refused"));
}

TEST(System, OpenerFailureIsReported) {
    set_url_opener([](std::string_view) { return false; });
    EXPECT_FALSE(open_url("https://example.org"));
    set_url_opener({});
}

TEST(System, LanguageCodes) {
    struct row {
        const char* locale;
        std::optional<std::string> code;
    };
    // The code is the part before any region, encoding or modifier, in lower case. Two or three
    // letters pass; "C", "e1", "english" and the empty part before "_US" give no code.
    const row rows[] = {
        {"en", "en"},          {"en_US", "en"},       {"pt-BR", "pt"},
        {"RU", "ru"},          {"de_DE.UTF-8", "de"}, {"sr@latin", "sr"},
        {"fil", "fil"},        {"C", std::nullopt},   {"POSIX", std::nullopt},
        {"", std::nullopt},    {"e1", std::nullopt},  {"english", std::nullopt},
        {"_US", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(r.code, language_code(r.locale)) << r.locale;
}

TEST(System, PreferredLanguagesOverrideIsNormalised) {
    // en_GB repeats the en from en_US and C has no code, so five entries shrink to three in their
    // original order.
    set_preferred_languages_override(std::vector<std::string>{"ru_RU", "en_US", "en_GB", "C", "DE"});
    EXPECT_EQ((std::vector<std::string>{"ru", "en", "de"}), preferred_languages());
    // An empty list is still an override meaning no preference; nullopt below removes the override
    // and asks the system.
    set_preferred_languages_override(std::vector<std::string>{});
    EXPECT_TRUE(preferred_languages().empty());
    set_preferred_languages_override(std::nullopt);
    // The system's answer depends on the machine; it is at least well formed.
    for (const auto& code : preferred_languages()) EXPECT_EQ(code, language_code(code));
}

}  // namespace
}  // namespace platform
