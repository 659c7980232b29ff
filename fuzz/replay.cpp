// Runs saved fuzz inputs through a fuzz target without libFuzzer, so that every
// build can replay the committed corpus as an ordinary test.
//   <name>_replay file-or-folder...
// Each file is one input; a folder stands for the files in it. A failing input
// ends the program the way it ends the fuzzer (a trap or a sanitizer report);
// an input that cannot be read fails the run with a message.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Defined only by the targets that need set-up before the first input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool replay(const std::filesystem::path& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    std::vector<std::uint8_t> data;
    if (in) {
        std::uint8_t buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
            data.insert(data.end(), buffer, buffer + n);
    }
    if (!in || std::ferror(in.get())) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    // The vector holds exactly the input, so reading past it is caught.
    data.shrink_to_fit();
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The inputs are listed with absolute names first: a target's set-up may
    // change the working folder.
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    files.push_back(std::filesystem::absolute(entry.path()));
        } else {
            files.push_back(std::filesystem::absolute(argv[i]));
        }
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s file-or-folder...  (no input found)\n", argv[0]);
        return 2;
    }
    int failed = 0;
    for (const auto& file : files) failed += replay(file) ? 0 : 1;
    std::printf("%zu inputs replayed, %d unreadable\n", files.size(), failed);
    return failed == 0 ? 0 : 1;
}
