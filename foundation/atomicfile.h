// Writing a file so that it is never seen half written: the bytes go to a new
// file beside the target, every write and the close are checked, and only a
// complete file is renamed over the target. On any failure (a full disk, a
// folder that cannot be written) the new file is removed and an existing target
// stays as it was. A symbolic link at the target's name is replaced by the new
// file, never written through. New files that killed runs left beside the target
// are removed (foundation/outputpath.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace foundation {

class AtomicFile {
  public:
    // Creates the new file "<path>.new-<pid>-<n>" (mode 0666 less the umask) in
    // the target's folder, after removing any "<path>.new-<pid>-<n>" whose process is
    // gone (said on standard error); error() says why when that failed.
    explicit AtomicFile(std::string path);
    ~AtomicFile();  // removes the new file unless it was committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The first failure as "<path>: <the system's reason>"; nothing while all is well.
    const std::optional<std::string>& error() const { return error_; }

    // Appends the bytes. False, and nothing more is written, once anything failed.
    bool write(const void* data, std::size_t size);

    // Flushes the bytes to the disk, closes the new file and renames it over the
    // target. Returns the failure, or nothing when the target now holds the bytes.
    std::optional<std::string> commit();

  private:
    void fail(int error);

    std::string path_, temporary_;
    int fd_ = -1;
    bool committed_ = false;
    std::optional<std::string> error_;
};

}  // namespace foundation
