// Fuzzes the HEPData importer: any bytes as a YAML table or submission (the first
// byte says whether a submission listed it), then the quality checks and the data
// folder's files made from what it read, which must read back bin for bin; the same
// as two tables, one of either charge; and the same bytes as a plain table of numbers.
#include "datafiles/hepdata.h"
#include "fuzz/importfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    datafiles::YamlRead read = datafiles::parseyaml(text, "t.yaml", {}, data[0] & 1);
    require(!read.submission || (read.table.sets.empty() && !read.table.error));
    checkimported(read.table);
    datafiles::ImportOverrides plus, minus;
    plus.sign = 0;
    minus.sign = 1;
    twotables(datafiles::parseyaml(text, "plus.yaml", plus, data[0] & 1).table,
              datafiles::parseyaml(text, "minus.yaml", minus, data[0] & 1).table);
    // The same bytes as a plain table of numbers: an error, or variables of one length.
    const datafiles::PlainTable plain = datafiles::parseplaintable(text, "t.yaml");
    if (!plain.error)
        for (const auto* list : {&plain.independent, &plain.dependent})
            for (const datafiles::PlainVariable& v : *list)
                require(v.values.size() == plain.independent[0].values.size());
    return 0;
}
