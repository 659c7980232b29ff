// A scratch folder for fixture files, removed with everything in it at the end of
// the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvdata-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) root_ = made;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return root_; }

    // Writes the bytes to the file at the path relative to the folder, making the
    // folders on the way; returns the full path.
    std::string write(const std::string& relative, std::string_view bytes) const {
        std::filesystem::path full = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return full.string();
    }
    // Same, for a path that is already absolute (made by a path builder).
    void writeat(const std::string& full, std::string_view bytes) const {
        write(std::filesystem::relative(full, root_).string(), bytes);
    }

  private:
    std::string root_;
};

// The whole content of a file, or nothing when it cannot be read.
inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
