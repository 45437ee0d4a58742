/*
 * Loads, writes and removes the game's save file so that a failed write leaves the previous save
 * in place and an unreadable save is not overwritten. LoadGameData tries a row of slot names and
 * leaves the chosen one in m_path, which SaveGameData and RemoveSave then use, so loading belongs
 * before the first save. Saving encodes the game in memory, writes a temporary file beside the
 * target and renames it over the old one. An empty m_path means that no slot is usable and makes
 * saving fail.
 */
#include "save/save_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/data_folder.h"
#include "platform/log.h"
#include "save/nrbf_reader.h"
#include "save/save_codec.h"

namespace save {
namespace {

// Reads errno itself, so call it straight after the failed call, before anything else can change
// the value.
std::string errno_text(const char* what, const std::filesystem::path& p) {
    return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

// Owns one descriptor and closes it on every way out of a function; a negative value means there
// is nothing to close. Copying is deleted because two owners would close the same number twice.
class fd_guard {
public:
    explicit fd_guard(int fd) : m_fd(fd) {}
    ~fd_guard() {
        if (m_fd >= 0) ::close(m_fd);
    }
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor to the caller and leaves -1 behind, so the destructor does nothing
    // afterwards.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

bool write_all(int fd, const std::uint8_t* data, std::size_t n) {
    // One write may take fewer bytes than asked: of 100 bytes it may accept 60, and the next round
    // then starts 60 further on with 40 left. On false, errno is that of the failed write.
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Moves `from` to `to` unless `to` exists. False with errno set otherwise.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
    // Test and move are one step in the kernel, so a file that appears meanwhile is not replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two codes mean that the call or its flag is not supported, and the other ways below
    // are tried. Others, such as EEXIST, go back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
#ifdef __EMSCRIPTEN__
    // The browser's file systems have no hard links; nothing else runs
    // there between the look and the move.
    if (::access(to.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
#endif
    // Filesystems without the flag: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

file_bytes read_file_bytes(const std::filesystem::path& path) {
    file_bytes r;
    // Non-blocking: a FIFO in the save's place must not hang the open.
    fd_guard fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Only ENOENT counts as no file. With a permission error, for example, something is there,
        // and reporting the slot as free would let a new save replace it.
        r.exists = errno != ENOENT;
        if (r.exists) r.error = errno_text("cannot open", path);
        return r;
    }
    r.exists = true;
    struct stat st {};
    // Examines the open descriptor, not the path, so the file checked is the same one that is
    // read.
    if (::fstat(fd.get(), &st) != 0) {
        r.error = errno_text("cannot examine", path);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = path.string() + " is not a regular file";
        return r;
    }
    // Tested before the buffer is sized, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(st.st_size) > nrbf::k_max_input_bytes) {
        r.error = path.string() + " is larger than " + std::to_string(nrbf::k_max_input_bytes) + " bytes";
        return r;
    }
    r.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < r.bytes.size()) {
        const ssize_t n = ::read(fd.get(), r.bytes.data() + got, r.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = errno_text("cannot read", path);
            r.bytes.clear();
            return r;
        }
        if (n == 0) break;  // shrank while reading: parse what is there
        got += static_cast<std::size_t>(n);
    }
    // Cuts off the unread tail: if 1000 bytes were expected and the file ended at 700, the result
    // has 700, not 300 trailing zeros.
    r.bytes.resize(got);
    return r;
}

// m_path is built from m_folder, because data_folder has been moved from by then; m_folder must
// stay declared before m_path in the class.
save_file::save_file(std::filesystem::path data_folder)
    : m_folder(std::move(data_folder)), m_path(m_folder / k_save_file_name) {}

save_result save_file::SaveGameData(const GameSave& game, double now, bool must_write) {
    // must_write skips the cooldown test, but the write still starts a new cooldown.
    if (!must_write && !can_save(now)) return {save_outcome::dropped, {}};
    if (m_path.empty()) return {save_outcome::failed, "no save name is free of an unreadable file"};
    // Requests within the cooldown are dropped even when this write fails:
    // a failing disk is not hammered every frame the key is held.
    m_ready_at = now + k_save_cooldown_seconds;
    const std::vector<std::uint8_t> bytes = write_save(game);
    std::string error;
    if (!write_atomically(bytes, error)) {
        platform::log_error("save: " + error);
        return {save_outcome::failed, error};
    }
    return {save_outcome::written, {}};
}

bool save_file::write_atomically(const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    // The error code is not looked at here: if the folder is missing, creating the temporary file
    // fails and reports it.
    std::filesystem::create_directories(m_folder, ec);
    // Kept in the same folder because a rename cannot cross file systems. The process id keeps two
    // running games from sharing a temporary file; process 4321 adds ".tmp4321" to the name.
    const std::filesystem::path temp =
        std::filesystem::path(m_path).concat(".tmp" + std::to_string(static_cast<long>(::getpid())));
    fd_guard fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        error = errno_text("cannot create", temp);
        return false;
    }
    auto give_up = [&](const char* what) {
        // The message is built before the unlink, which could overwrite errno.
        error = errno_text(what, temp);
        ::unlink(temp.c_str());
        return false;
    };
    // Split only so that the hook can run with the file half done: 101 bytes go out as 50 and then
    // 51.
    const std::size_t half = bytes.size() / 2;
    if (!write_all(fd.get(), bytes.data(), half)) return give_up("cannot write");
    if (m_hook) m_hook(write_stage::temp_partly_written);
    if (!write_all(fd.get(), bytes.data() + half, bytes.size() - half)) return give_up("cannot write");
    // The data must reach the disk before the rename, or a power cut could leave the save's name
    // on incomplete contents.
    if (::fsync(fd.get()) != 0) return give_up("cannot flush");
    // Closed by hand because close can still report a write error, which the guard would ignore;
    // release keeps the guard from closing it again.
    if (::close(fd.release()) != 0) return give_up("cannot close");
    if (m_hook) m_hook(write_stage::temp_complete);
    // Replaces the old save in one step, so a reader sees either the old file or the new one.
    if (::rename(temp.c_str(), m_path.c_str()) != 0) return give_up("cannot rename");
    // Make the rename itself durable.
    fd_guard dir(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    platform::persist_data_folder();
    return true;
}

std::filesystem::path save_file::slot_path(int n) const {
    if (n == 0) return m_folder / k_save_file_name;
    return m_folder / (std::string(k_save_file_name) + ".alt-" + std::to_string(n));
}

// Returns the new path, or an empty one if the file is still where it was. The lowest free number
// is used: with 1 and 2 taken, the file becomes number 3.
std::filesystem::path save_file::keep_aside(const std::filesystem::path& bad) {
    // Gives the log message below a reason when the loop is skipped by this switch.
    if (m_keep_aside_fails) errno = EPERM;
    for (int n = 1; n <= 10000 && !m_keep_aside_fails; ++n) {
        std::filesystem::path target =
            m_folder / (std::string(k_save_file_name) + ".unreadable-" + std::to_string(n));
        if (rename_no_replace(bad, target)) {
            platform::persist_data_folder();
            return target;
        }
        // Only a taken name is worth another number; other errors end the search.
        if (errno != EEXIST) break;
    }
    platform::log_error(errno_text("save: cannot keep aside", bad));
    return {};
}

load_result save_file::LoadGameData() {
    load_result r;
    // The first slot that loads, is free, or could be cleared is the game's;
    // a bad file that cannot be moved is never written over.
    for (int n = 0; n <= k_max_alternate_slots; ++n) {
        m_path = slot_path(n);
        file_bytes file = read_file_bytes(m_path);
        if (!file.exists) {
            // A free slot after bad ones still reports unreadable, so the caller can tell a lost
            // save from a first start.
            r.status = r.left_in_place.empty() ? load_status::no_file : load_status::unreadable;
            return r;
        }
        if (file.error.empty()) {
            save_read_result read = read_save(file.bytes);
            if (read.game) {
                r.status = load_status::loaded;
                r.game = std::move(read.game);
                return r;
            }
            file.error = read.error;
        }
        r.status = load_status::unreadable;
        // Overwritten for each bad slot, so it describes the last one, and it stays set even if a
        // later slot loads.
        r.error = file.error;
        r.kept_as = keep_aside(m_path);
        if (!r.kept_as.empty()) {
            platform::log_warning(platform::cat("save: ", m_path.string(), " is unreadable (", r.error,
                                                "); kept as ", r.kept_as.string(), ", starting a new game"));
            // The move has freed the name in m_path, so the next save can use it.
            return r;
        }
        platform::log_warning(platform::cat("save: ", m_path.string(), " is unreadable (", r.error,
                                            ") and cannot be moved; it is left as it is"));
        r.left_in_place.push_back(m_path);
    }
    // Every name is taken by a bad file: saving is refused rather than
    // writing over one of them.
    m_path.clear();
    platform::log_error("save: every save name holds an unreadable file; the game will not be saved");
    return r;
}

void save_file::RemoveSave() {
    std::error_code ec;
    // Removes only the slot in use. A file that does not exist sets no error, so only real
    // failures are logged.
    std::filesystem::remove(m_path, ec);
    if (ec) platform::log_warning("save: cannot remove " + m_path.string() + ": " + ec.message());
    platform::persist_data_folder();
}

}  // namespace save
