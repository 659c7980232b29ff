// Fuzzes the block-table importer: any bytes as a large-angle or forward table
// (the first byte chooses), then the quality checks and the data folder's files
// made from what it read, alone and with the same bytes as a table of the other
// charge. Whatever the reader accepts must be a sane bin, and the LAS table and
// forward files made from it must read back bin for bin.
#include "datafiles/blocktable.h"
#include "fuzz/importfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string name =
        data[0] & 1 ? "proton_Ta_8GeV_piplus_LA.dat" : "proton_Ta_8GeV_piplus_FW.dat";
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    datafiles::TableRead read = datafiles::parseblocktable(text, name, {});
    checkimported(read);
    const std::string other =
        data[0] & 1 ? "proton_Ta_8GeV_piminus_LA.dat" : "proton_Ta_8GeV_piminus_FW.dat";
    twotables(datafiles::parseblocktable(text, name, {}),
              datafiles::parseblocktable(text, other, {}));
    return 0;
}
