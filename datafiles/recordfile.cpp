#include "datafiles/recordfile.h"

#include <filesystem>
#include <system_error>

#include "datafiles/textio.h"

namespace datafiles {

namespace fs = std::filesystem;

namespace {

// True when path, resolved, is folder or lies below it (both canonical).
bool within(const fs::path& path, const fs::path& folder) {
    const fs::path rest = path.lexically_relative(folder);
    return !rest.empty() && *rest.begin() != "..";
}

}  // namespace

RecordFile recordfile(const std::string& submission, const std::string& name) {
    const fs::path folder = fs::path(submission).parent_path();
    RecordFile out;
    const std::string refused =
        escapedtext(submission) + ": data_file " + quotedtext(name) +
        " is not a file inside the record's folder (an absolute name, \"..\" or a link that leads "
        "out of it or nowhere); not read";
    const fs::path named(name);
    if (named.has_root_name() || named.has_root_directory()) return {{}, refused};
    for (const fs::path& part : named)
        if (part == "..") return {{}, refused};
    std::error_code ec;
    const fs::path real = fs::canonical(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return {{}, escapedtext(submission) + ": its folder: " + ec.message()};
    // Step by step, so that each link is followed only once it is known to stay inside;
    // a part that is not there ends the walk and the open says so.
    fs::path at = real;
    for (const fs::path& part : named) {
        if (part.empty() || part == ".") continue;
        at /= part;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (ec || !fs::exists(status)) {
            out.open = at.string();
            return out;
        }
        if (!fs::is_symlink(status)) continue;
        const fs::path target = fs::canonical(at, ec);
        if (ec || !within(target, real)) return {{}, refused};
        at = target;
    }
    out.open = at.string();
    return out;
}

}  // namespace datafiles
