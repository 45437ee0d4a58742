/*
 * Locates the data folder, vets file names and does the file reads, atomic writes and locking for
 * it. A single folder_state holds the chosen folder and the simulated write fault. data_file
 * checks a name and then asks data_folder, which resolves the platform's folder on first use
 * unless set_data_folder already chose one. Writes go to a temporary file that is synced and
 * renamed over the target. Taking the lock deletes leftover temporaries, so it belongs before any
 * write into that folder.
 */
#include "platform/data_folder.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

struct folder_state {
    fs::path folder;
    // True with an empty folder means the lookup failed and is not tried again.
    bool resolved = false;
    atomic_write_step fault = atomic_write_step::none;
};

// A function-local static is built on the first call, so it does not depend on the order of other
// static initialisers.
folder_state& state() {
    static folder_state s;
    return s;
}

bool ensure_directory(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The directory test decides, because create_directories also returns false when the folder
    // already exists.
    if (fs::is_directory(dir, ec)) return true;
    log_error(
        cat("data folder '", dir.string(), "' cannot be created: ", ec ? ec.message() : "not a folder"));
    return false;
}

fs::path platform_folder() {
#ifdef __EMSCRIPTEN__
    // The page mounts the browser's storage (IDBFS) here and loads it before
    // the game starts (web/data_folder.js).
    return "/persistent/Velmora";
#endif
    char* raw = SDL_GetPrefPath("Velmora", "Velmora");
    if (raw == nullptr) {
        log_error(cat("no per-user data folder: ", SDL_GetError()));
        return {};
    }
    // Copies the string, since SDL's buffer has to be released with SDL_free.
    fs::path p(raw);
    SDL_free(raw);
    return p;
}

// Reads errno as it stands, so call it before anything else that may change it.
std::string errno_text() {
    return std::strerror(errno);
}

// write may accept only part of the data: if it takes 4 of 10 bytes, the loop continues with the
// other 6. An interrupted call is repeated.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// After the rename the folder entry must reach the disk too; a failure here
// is logged but the new file is already in place.
void sync_folder(const fs::path& dir) {
    // A bare file name has an empty parent path, which means the current directory.
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    if (::fsync(fd) != 0) log_warning(cat("folder sync failed for '", dir.string(), "': ", errno_text()));
    ::close(fd);
}

}  // namespace

bool set_data_folder(const fs::path& dir) {
    // The state changes only after the folder exists, so a failure keeps the previous one.
    if (dir.empty() || !ensure_directory(dir)) return false;
    auto& s = state();
    s.folder = dir;
    s.resolved = true;
    return true;
}

const fs::path& data_folder() {
    auto& s = state();
    if (!s.resolved) {
        // Set before the attempt, so a failing lookup is made and logged once; later calls return
        // the empty path.
        s.resolved = true;
        fs::path p = platform_folder();
        if (!p.empty() && ensure_directory(p)) s.folder = std::move(p);
    }
    return s.folder;
}

bool is_safe_file_name(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    // Refused anywhere in the name, so "a..b" is rejected as well.
    if (name.find("..") != std::string_view::npos) return false;
    for (const char c : name) {
        // Without the cast, UTF-8 bytes above 0x7F could be negative where char is signed and
        // would count as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
    }
    return name != ".";
}

std::optional<fs::path> data_file(std::string_view name) {
    if (!is_safe_file_name(name)) {
        log_warning(cat("refused data file name '", name, "'"));
        return std::nullopt;
    }
    const fs::path& folder = data_folder();
    if (folder.empty()) return std::nullopt;
    return folder / fs::path(std::string(name));
}

std::optional<fs::path> data_dir_argument(std::span<const char* const> args) {
    constexpr std::string_view flag = "--data-dir";
    std::optional<fs::path> found;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == nullptr) continue;
        const std::string_view a = args[i];
        if (a == flag) {
            // A flag with no value or an empty one is ignored and leaves an earlier match in
            // place. A used value is skipped so that it is not read as a flag itself.
            if (i + 1 < args.size() && args[i + 1] != nullptr && *args[i + 1] != '\0') {
                found = fs::path(args[i + 1]);
                ++i;
            }
        } else if (a.size() > flag.size() + 1 && a.starts_with(flag) && a[flag.size()] == '=') {
            // Skips the ten characters of the flag and the equals sign: "--data-dir=saves" gives
            // "saves".
            found = fs::path(std::string(a.substr(flag.size() + 1)));
        }
    }
    return found;
}

std::optional<std::string> read_file(const fs::path& path, std::size_t max_bytes) {
    // Non-blocking, so a FIFO in a file's place is refused rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
    struct stat st {};
    // Asking the open descriptor rather than the path means the checks apply to the very file
    // being read. The size is tested before memory is reserved for it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= max_bytes) {
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        bool failed = false;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the file became shorter after the size was taken; what was read is
            // trimmed and still returned. An error discards everything.
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        if (!failed) out = std::move(text);
    }
    ::close(fd);
    return out;
}

void fail_atomic_writes_at(atomic_write_step step) {
    // The fault stays in force until this is called again with none.
    state().fault = step;
}

bool write_file_atomic(const fs::path& path, std::string_view contents) {
    const atomic_write_step fault = state().fault;
    const fs::path dir = path.parent_path();
    // The pid keeps two processes sharing a folder off each other's file.
    const fs::path temp = fs::path(path).concat(cat(".tmp", static_cast<long>(::getpid())));
    // Shared cleanup for the steps below. The reason arrives as a finished string, so closing and
    // removing cannot disturb the errno it came from. Pass -1 once the descriptor is closed.
    const auto fail = [&](std::string_view step, std::string reason, int fd) {
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        fs::remove(temp, ec);
        log_error(cat("cannot write '", path.string(), "' (", step, "): ", reason));
        return false;
    };

    int fd = -1;
    if (fault != atomic_write_step::open) {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (fd < 0)
        return fail("open", fault == atomic_write_step::open ? "simulated failure" : errno_text(), -1);
    if (fault == atomic_write_step::write) {
        // A partial write first, so the test sees the temporary file cleaned up.
        write_all(fd, contents.substr(0, contents.size() / 2));
        return fail("write", "simulated failure", fd);
    }
    if (!write_all(fd, contents)) return fail("write", errno_text(), fd);
    if (fault == atomic_write_step::sync) return fail("sync", "simulated failure", fd);
    // Must come before the rename, or a power cut could leave the target's name on data that had
    // not reached the disk.
    if (::fsync(fd) != 0) return fail("sync", errno_text(), fd);
    // Closing can still report a write error. The descriptor is not closed a second time on
    // failure, hence the -1.
    if (::close(fd) != 0) return fail("close", errno_text(), -1);
    if (fault == atomic_write_step::rename) return fail("rename", "simulated failure", -1);
    // Both names are in one folder, so the rename stays within one file system and replaces the
    // target in a single step.
    if (std::rename(temp.c_str(), path.c_str()) != 0) return fail("rename", errno_text(), -1);
    sync_folder(dir);
    persist_data_folder();
    return true;
}

void persist_data_folder() {
#ifdef __EMSCRIPTEN__
    // At once: the page may be closed any time.
    EM_ASM({
        if (Module.velmoraSyncData) Module.velmoraSyncData();
    });
#endif
}

namespace {

// "<anything>.tmp<digits>": what write_file_atomic and the save leave behind
// when killed mid-write.
bool is_stale_temporary(const std::string& name) {
    // The last ".tmp" counts, so "a.tmp1.tmp22" is judged by "22". A name ending in ".tmp" is
    // turned down here because all_of is true for an empty range.
    const std::size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0 || at + 4 == name.size()) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at + 4), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::unique_ptr<data_folder_lock> data_folder_lock::acquire(const fs::path& folder, std::string& error) {
    const fs::path file = folder / "velmora.lock";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = cat("cannot open '", file.string(), "': ", errno_text());
        return nullptr;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting for the other process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The message is built before close, which may overwrite errno.
        error = errno == EWOULDBLOCK
                    ? cat("the data folder '", folder.string(), "' is in use by another running game")
                    : cat("cannot lock '", file.string(), "': ", errno_text());
        ::close(fd);
        return nullptr;
    }
    std::error_code ec;
    // If the folder cannot be opened for listing, the loop has nothing to visit and the lock is
    // still granted.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (!is_stale_temporary(name) || !e.is_regular_file(ec)) continue;
        if (fs::remove(e.path(), ec)) log_info(cat("removed '", name, "', left by an unfinished write"));
    }
    // The constructor is private, which rules out make_unique. From here the object owns the
    // descriptor.
    return std::unique_ptr<data_folder_lock>(new data_folder_lock(fd));
}

// The lock file itself stays on disk. Deleting it could let two processes lock different files
// under the same name.
data_folder_lock::~data_folder_lock() {
    ::close(m_fd);  // releases the lock
}

}  // namespace platform

namespace platform {

std::filesystem::path shipped_data_folder() {
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("VELMORA_DATA_DIR"); dir && *dir) return dir;
    return VELMORA_SOURCE_DATA_DIR;
}

}  // namespace platform
