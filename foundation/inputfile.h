// Opening the programs' input files so that only an ordinary file of a sane size
// is ever read. A named pipe would block the open or the first read for ever, a
// device such as /dev/zero never ends, and a directory gives no bytes at all:
// each is turned away at once, with a text that names the file and says why.
//
// A file is opened without blocking, then checked with fstat: it must be a
// regular file no larger than the bound its reader states. Only then is it
// switched back to blocking reads and handed over as a stdio stream.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// Closes a file owned through FilePtr.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// One mebibyte, for stating bounds.
inline constexpr std::uint64_t mebibyte = 1024 * 1024;

// An input file opened by openinput. When file is null, problem says why as
// "<path>: <reason>" (the system's reason, "not a regular file (a named pipe)"
// or "too large (N bytes, at most M)"); absent tells the common case that no
// file of that name exists, which callers with a fallback pass over in silence.
struct InputFile {
    FilePtr file;  // open for reading at the start; owned
    bool absent = false;
    std::string problem;
};

// Opens the file for reading as raw bytes if it is a regular file of at most
// maxbytes bytes (its size when opened). Never blocks on a pipe or device. The
// stream never gives more than maxbytes bytes: should the file grow past that
// while it is read, the read fails with errno EFBIG and sets the stream's error
// flag, so a reader that stops at an error stops there. With follow false a
// symbolic link as the last part of the path is refused by the open itself
// (ELOOP), for a path whose links the caller resolved and checked already.
InputFile openinput(const std::string& path, std::uint64_t maxbytes, bool follow = true);

// The text for a read from an openinput stream that failed with the error
// number: "<path>: too large (grew past M bytes while read)" for EFBIG, else
// "<path>: <the system's reason>".
std::string readfailure(const std::string& path, std::uint64_t maxbytes, int error);

// The text for a file that is not a regular one, by its mode (from stat):
// "<path>: Is a directory", or "<path>: not a regular file (a named pipe)" and
// the like for pipes, devices and sockets.
std::string notregular(const std::string& path, mode_t mode);

// The whole content of an input file, read as openinput opens it; bytes is empty
// when the file was not read (problem and absent as for InputFile). A file that
// grows past maxbytes while it is read, or fails to read, is refused too, with
// readfailure's text. The caller owns the buffer.
struct InputBytes {
    std::optional<std::vector<std::uint8_t>> bytes;
    bool absent = false;
    std::string problem;
};
InputBytes readinput(const std::string& path, std::uint64_t maxbytes, bool follow = true);

}  // namespace foundation
