// The one place that turns what a command throws into a message and an exit status:
// running out of memory or threads ends the program with status 1 and a message, as
// every other failure does, never with an abort.
#include "pionfit/program.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The command "fail", whose run throws what the test sets.
void (*thrower)() = nullptr;
pionfit::Command addfail(CLI::App& app, const pionfit::Common&) {
    return {app.add_subcommand("fail", "throws"), [] {
                thrower();
                return 0;
            }};
}

TEST(Program, ResourceFailuresEndWithAMessageAndStatus1) {
    struct Case {
        void (*raise)();
        const char* message;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "pionfit: out of memory\n"},
        {[] {
             throw std::system_error(
                 std::make_error_code(std::errc::resource_unavailable_try_again),
                 "cannot start the threads of the toys");
         },
         "pionfit: cannot start the threads of the toys: Resource temporarily unavailable\n"},
    };
    for (const Case& c : cases) {
        thrower = c.raise;
        std::vector<std::string> words = {"pionfit", "fail"};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        const int status = pionfit::runprogram(2, argv.data(), {addfail});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(status, 1);
    }
}

}  // namespace
