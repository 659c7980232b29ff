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

std::string notregular(const std::string& path, mode_t mode) {
    if (S_ISDIR(mode)) return path + ": " + std::strerror(EISDIR);
    return path + ": not a regular file (" + kindname(mode) + ")";
}

std::string toolarge(const std::string& path, std::uint64_t size, std::uint64_t maxbytes) {
    return path + ": too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxbytes) +
           ")";
}

}  // namespace

InputFile openinput(const std::string& path, std::uint64_t maxbytes) {
    InputFile in;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
        in.file.reset(::fdopen(fd, "rb"));
        if (in.file) return in;
        in.problem = path + ": " + std::strerror(errno);
    }
    ::close(fd);
    return in;
}

InputBytes readinput(const std::string& path, std::uint64_t maxbytes) {
    InputFile in = openinput(path, maxbytes);
    InputBytes out;
    out.absent = in.absent;
    out.problem = std::move(in.problem);
    if (!in.file) return out;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, in.file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > maxbytes) {
            out.problem = toolarge(path, bytes.size(), maxbytes);
            return out;
        }
        if (got < sizeof chunk) break;
    }
    if (std::ferror(in.file.get())) {
        out.problem = path + ": " + std::strerror(errno);
        return out;
    }
    out.bytes = std::move(bytes);
    return out;
}

}  // namespace foundation
