/*
 * Draws a one-line progress display on standard error and, separately, turns Ctrl+C into a flag
 * that a long computation can poll. The display keeps its own times and redraws in place; the flag
 * is global to the process.
 */
#include "pionfit/progress.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace pionfit {

namespace {

// The type a signal handler may portably write; volatile makes each poll read it afresh. Nothing
// here sets it back to 0.
volatile std::sig_atomic_t interruptflag = 0;

extern "C" void oninterrupt(int) {
    interruptflag = 1;
}

constexpr auto redrawevery = std::chrono::milliseconds(100);

// Whole seconds as "42 s", "3 min 07 s" or "2 h 05 min".
std::string duration(double seconds) {
    // Rounded before the form is chosen, so 59.6 becomes "1 min 00 s" and not "60 s". From an hour
    // on the seconds are dropped: 7530 gives "2 h 05 min".
    const long s = long(seconds + 0.5);
    char text[48];
    if (s < 60) {
        std::snprintf(text, sizeof text, "%ld s", s);
    } else if (s < 3600) {
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    }
    return text;
}

}  // namespace

std::string progresstext(int done, int total, double chisquare, double rate, const char* unit) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %d/%d", unit, done, total);
    std::string out = text;
    if (!std::isnan(chisquare)) {
        std::snprintf(text, sizeof text, "  chi-square %.6g", chisquare);
        out += text;
    }
    // Also guards the division: at rate 0 there is no time left to tell. With 30 of 100 done at
    // 3.5 per second, 70 / 3.5 gives "20 s left".
    if (rate > 0) {
        std::snprintf(text, sizeof text, "  %.1f %s/s  %s left", rate,
                      std::strcmp(unit, "iteration") == 0 ? "it" : unit,
                      duration(double(total - done) / rate).c_str());
        out += text;
    }
    return out;
}

FitProgress::FitProgress(int total, bool enabled, const char* unit)
    : total_(total), unit_(unit), enabled_(enabled), start_(Clock::now()), lastdraw_(start_) {}

FitProgress::~FitProgress() {
    // Only when something was drawn, so that a disabled display writes no control codes into
    // redirected output.
    if (shown_) std::fputs("\r\033[K", stderr);
}

void FitProgress::update(int done, double chisquare) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    // lastdraw_ begins at the start time, so a fit shorter than 100 ms draws nothing until its
    // last iteration, which passes whatever the time.
    if (now - lastdraw_ < redrawevery && done < total_) return;
    lastdraw_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0.0;
    // Back to the line's start, the new text, then clear what a longer old text left.
    std::fprintf(stderr, "\r%s\033[K", progresstext(done, total_, chisquare, rate, unit_).c_str());
    std::fflush(stderr);
    shown_ = true;
}

bool stderristerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void catchinterrupt() {
    struct sigaction action {};
    action.sa_handler = oninterrupt;
    sigemptyset(&action.sa_mask);
    // Puts the default action back as the handler is entered, which is how a second Ctrl+C ends
    // the program. Without SA_RESTART, a blocking system call may return early with EINTR.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

bool interrupted() {
    return interruptflag != 0;
}

}  // namespace pionfit
