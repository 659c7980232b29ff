#include "foundation/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace foundation {

namespace {

// The kind of a file that is not regular, for the message.
const char* kindname(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not an ordinary file";
}

std::string toolarge(const std::string& path, std::uint64_t size, std::uint64_t maxbytes) {
    return path + ": too large (" + std::to_string(size) + " bytes, at most " +
           std::to_string(maxbytes) + ")";
}

// A file can grow after its size was checked, so the stream reads through a
// budget: the read that would go past the bound fails with EFBIG instead, and
// the stream's error flag stops every reader there.
struct Budget {
    int fd;
    std::uint64_t left;  // bytes that may still be read
};

ssize_t budgetread(void* cookie, char* buffer, std::size_t size) {
    Budget& b = *static_cast<Budget*>(cookie);
    // Asking for the whole buffer, not just the budget left, tells a file that
    // ends at the bound from one that goes on, and keeps reads of files that
    // insist on whole records (some under /proc) in their usual sizes.
    ssize_t got;
    do got = ::read(b.fd, buffer, size);
    while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    if (std::uint64_t(got) > b.left) {
        errno = EFBIG;
        return -1;
    }
    b.left -= std::uint64_t(got);
    return got;
}

int budgetclose(void* cookie) {
    const std::unique_ptr<Budget> owned(static_cast<Budget*>(cookie));
    return ::close(owned->fd);
}

FilePtr budgetstream(int fd, std::uint64_t maxbytes) {
    auto budget = std::make_unique<Budget>(Budget{fd, maxbytes});
    const cookie_io_functions_t io{budgetread, nullptr, nullptr, budgetclose};
    FilePtr file(::fopencookie(budget.get(), "rb", io));
    if (file) budget.release();  // the stream owns it now and frees it on close
    return file;
}

}  // namespace

std::string notregular(const std::string& path, mode_t mode) {
    if (S_ISDIR(mode)) return path + ": " + std::strerror(EISDIR);
    return path + ": not a regular file (" + kindname(mode) + ")";
}

std::string readfailure(const std::string& path, std::uint64_t maxbytes, int error) {
    if (error == EFBIG)
        return path + ": too large (grew past " + std::to_string(maxbytes) + " bytes while read)";
    return path + ": " + std::strerror(error);
}

InputFile openinput(const std::string& path, std::uint64_t maxbytes, bool follow) {
    InputFile in;
    const int fd = ::open(path.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        // A socket cannot be opened at all; name it as what it is.
        if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            in.problem = notregular(path, st.st_mode);
        } else {
            in.absent = error == ENOENT || error == ENOTDIR;
            in.problem = path + ": " + std::strerror(error);
        }
        return in;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        in.problem = path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        in.problem = notregular(path, st.st_mode);
    } else if (std::uint64_t(st.st_size) > maxbytes) {
        in.problem = toolarge(path, std::uint64_t(st.st_size), maxbytes);
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        in.file = budgetstream(fd, maxbytes);
        if (in.file) return in;
        in.problem = path + ": " + std::strerror(errno);
    }
    ::close(fd);
    return in;
}

InputBytes readinput(const std::string& path, std::uint64_t maxbytes, bool follow) {
    InputFile in = openinput(path, maxbytes, follow);
    InputBytes out;
    out.absent = in.absent;
    out.problem = std::move(in.problem);
    if (!in.file) return out;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, in.file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) break;
    }
    if (std::ferror(in.file.get())) {
        out.problem = readfailure(path, maxbytes, errno);
        return out;
    }
    out.bytes = std::move(bytes);
    return out;
}

}  // namespace foundation
