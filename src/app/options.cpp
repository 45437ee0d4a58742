/*
 * Turns the argument list into an options struct in one pass from left to right, and holds the
 * help text. Flags that take a value fetch it through a lambda that also moves the loop index on,
 * while numbers and sizes go through two strict helpers. The first bad argument ends the pass with
 * a message in the error string. Options read before that point stay set in the result, so a
 * caller has to look at the error before using them.
 */
#include "app/options.h"

#include <charconv>

#include "platform/system.h"

namespace app {
namespace {

// The whole string has to be a number: "12" passes, while "12x", " 12" and "+12" fail. An empty
// string or a value too big for long fails too and leaves out unchanged. A minus sign is accepted,
// so callers check the range.
bool parse_long(const std::string& s, long& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

// Splits at the first lowercase x, so "540x960" gives 540 and 960, while "540x960x2" fails on
// "960x2". w and h are written only after both numbers pass, which keeps the defaults on failure.
bool parse_size(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    long lw = 0, lh = 0;
    if (!parse_long(s.substr(0, x), lw) || !parse_long(s.substr(x + 1), lh)) return false;
    if (lw < 160 || lh < 160 || lw > 8192 || lh > 8192) return false;
    w = static_cast<int>(lw);
    h = static_cast<int>(lh);
    return true;
}

}  // namespace

const char* usage_text() {
    return "Usage: velmora [options]\n"
           "  --headless          run without a window, GL or audio device\n"
           "  --frames N          stop after N frames\n"
           "  --data-dir DIR      keep saves and settings in DIR\n"
           "  --screenshot FILE   write a PNG of the last frame\n"
           "  --script FILE       feed timed input from FILE (see README); implies --fixed-step\n"
           "  --fixed-step        step game time 1/30 s per frame in a window too\n"
           "  --dump-save FILE    print a save file as JSON and exit\n"
           "  --frame-times FILE  write each frame's main-thread time as CSV (frame,ms)\n"
           "  --debug-log         log debug lines too (draw calls of every frame)\n"
           "  --window WxH        window size, e.g. 540x960 for a phone shape\n"
           "  --store URL         share through the store server at URL (http or https)\n"
           "  --help              show this text\n";
}

parse_result parse_options(const std::vector<std::string>& args) {
    parse_result r;
    options& o = r.opts;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            // An empty argument counts as a missing value, since an empty string in options means
            // the option was not given.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this flag, so a bad argument later in the list still sets the
            // error.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fixed-step") {
            o.fixed_step = true;
        } else if (a == "--debug-log") {
            o.debug_log = true;
        } else if (a == "--frames") {
            if (!value(v)) return r;
            long n = 0;
            // Zero is accepted and differs from leaving the flag out, which keeps the optional
            // empty.
            if (!parse_long(v, n) || n < 0) {
                r.error = "--frames needs a whole number of frames, got '" + v + "'";
                return r;
            }
            o.frames = n;
        } else if (a == "--data-dir") {
            if (!value(o.data_dir)) return r;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return r;
        } else if (a == "--script") {
            if (!value(o.script)) return r;
            o.fixed_step = true;  // a script replays the same in a window as headless
        } else if (a == "--dump-save") {
            if (!value(o.dump_save)) return r;
        } else if (a == "--frame-times") {
            if (!value(o.frame_times)) return r;
        } else if (a == "--store") {
            if (!value(o.store_url)) return r;
            if (!platform::is_web_url(o.store_url)) {
                r.error = "--store needs an http:// or https:// address, got '" + o.store_url + "'";
                return r;
            }
        } else if (a == "--window") {
            if (!value(v)) return r;
            if (!parse_size(v, o.window_width, o.window_height)) {
                r.error = "--window needs WIDTHxHEIGHT between 160 and 8192, got '" + v + "'";
                return r;
            }
        } else {
            r.error = "unknown option '" + a + "'";
            return r;
        }
    }
    return r;
}

}  // namespace app
