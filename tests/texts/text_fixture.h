/*
 * Gives a test its own folder under the system's temporary directory, which exists as long as the
 * object does. Tests write files with write(), pass root() to the loader and use file() to build
 * the paths they expect in error messages.
 */
#pragma once
// A throw-away data folder with a texts/ tree, for loader tests.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

class text_fixture_folder {
public:
    text_fixture_folder() {
        // The process id separates parallel test programs, and the counter separates folders
        // within one process.
        static std::atomic<int> counter{0};
        m_root = std::filesystem::temp_directory_path() /
                 ("velmora_texts_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "texts");
    }
    ~text_fixture_folder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::filesystem::remove_all(m_root, ec);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    text_fixture_folder(const text_fixture_folder&) = delete;
    text_fixture_folder& operator=(const text_fixture_folder&) = delete;

    // Writes texts/<relative>, creating folders on the way.
    void write(std::string_view relative, std::string_view contents) const {
        const std::filesystem::path path = m_root / "texts" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }
    std::string file(std::string_view relative) const {
        return (m_root / "texts" / relative).generic_string();
    }
    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
};
