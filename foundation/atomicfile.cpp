#include "foundation/atomicfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/outputpath.h"

namespace foundation {

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    // New files of runs that were killed before their commit.
    const std::filesystem::path target(path_);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    for (const std::string& left : deadleftovers(folder, target.filename().string() + ".", {"new"}))
        if (::unlink(left.c_str()) == 0)
            tellleftover("removed " + left + ", left by a run that was killed");
    // A name nobody else uses: O_EXCL never opens an existing file or follows a link.
    for (int n = 0; n < 100 && fd_ < 0; ++n) {
        temporary_ = path_ + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temporary_.clear();
        fail(errno);
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::fail(int error) {
    if (!error_) error_ = path_ + ": " + std::strerror(error);
}

bool AtomicFile::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (!error_ && size > 0) {
        const ssize_t done = ::write(fd_, bytes, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // A write that stores nothing without an error is a full disk as well.
            fail(done < 0 ? errno : ENOSPC);
            break;
        }
        bytes += done;
        size -= std::size_t(done);
    }
    return !error_;
}

std::optional<std::string> AtomicFile::commit() {
    if (!error_ && ::fsync(fd_) != 0) fail(errno);
    if (fd_ >= 0) {
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0 && !error_) fail(errno);
    }
    if (!error_ && ::rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
    committed_ = !error_;
    return error_;
}

}  // namespace foundation
