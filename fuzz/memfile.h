// Fuzz input as an open read-only file, so the readers' file cores see exactly the
// bytes the fuzzer chose (zero bytes and all).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "datafiles/textio.h"
#include "fuzz/support.h"

inline datafiles::FilePtr memfile(const std::uint8_t* data, std::size_t size) {
    // fmemopen does not write through a read-only stream; the cast only meets its
    // signature. A zero size gives a stream that is at its end at once.
    return datafiles::FilePtr(fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
}
