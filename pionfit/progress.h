// Progress of a long fit on a terminal, and Ctrl+C as a request to stop it.
//
// The progress line is one line on standard error, rewritten in place: the
// iteration, the chi-square, iterations per second and the time left. It is meant
// for people watching a terminal; scripts see nothing of it.
#pragma once

#include <chrono>
#include <string>

namespace pionfit {

// The text of the line after `done` of `total` iterations, at `rate` iterations per
// second (0 while unknown) with the chi-square reached (left out when not a number);
// unit names what is counted ("iteration", "toy").
std::string progresstext(int done, int total, double chisquare, double rate,
                         const char* unit = "iteration");

// Shows the progress line while a fit runs. Does nothing at all unless enabled.
class FitProgress {
  public:
    explicit FitProgress(int total, bool enabled, const char* unit = "iteration");
    ~FitProgress();  // clears the line
    FitProgress(const FitProgress&) = delete;
    FitProgress& operator=(const FitProgress&) = delete;

    // After each iteration; redraws at most every 100 ms, and after the last one.
    void update(int done, double chisquare);

  private:
    using Clock = std::chrono::steady_clock;
    int total_;
    const char* unit_;
    bool enabled_, shown_ = false;
    Clock::time_point start_, lastdraw_;
};

// True when standard error is a terminal.
bool stderristerminal();

// From now on the first SIGINT (Ctrl+C) only sets the flag that interrupted()
// reports; a second one ends the program as usual.
void catchinterrupt();
bool interrupted();

}  // namespace pionfit
