#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// A new, empty folder under the system's temporary directory, removed with
// everything in it when the object goes (its permissions restored first, for
// tests that make it read-only).  path() is empty when it could not be made.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix) {
        std::string name = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (mkdtemp(name.data()) != nullptr) path_ = name;
    }
    ~ScratchDirectory() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
