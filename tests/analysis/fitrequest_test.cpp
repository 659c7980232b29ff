// The fit control's one reading of option texts and its finishing step: each text
// read to its entry or refused in its own words, and the entries checked together.
#include "analysis/fitrequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/paramlimits.h"

namespace {

using analysis::ControlEntry;
using analysis::ControlRequest;
using analysis::RequestError;
using Kind = analysis::ControlEntry::Kind;
// Stands for the open side of a range, as in "c7=:1", where no lower bound is written.
constexpr double inf = HUGE_VAL;

// A text that must be accepted and what it must become. param counts from 0 through c1, c2, c3,
// c4, c6, c7, c8; as there is no c5, c6 is 4, c7 is 5 and c8 is 6.
struct Read {
    Kind kind;
    const char* text;
    int param;
    double value;         // fix
    double lower, upper;  // limit
    const char* shown;    // the entry as the outputs show it, the parameter as c3
};

TEST(FitRequest, ReadsEachFormOfText) {
    const Read cases[] = {
        {Kind::fix, "c3=5", 2, 5.0, 0, 0, "c3=5"},
        {Kind::fix, "c_3=-1.5e-2", 2, -0.015, 0, 0, "c3=-1.5e-2"},
        {Kind::fix, "c1=0.25", 0, 0.25, 0, 0, "c1=0.25"},
        {Kind::fix, "c8=7", 6, 7.0, 0, 0, "c8=7"},
        {Kind::limit, "c7=0:1", 5, 0, 0.0, 1.0, "c7=0:1"},
        {Kind::limit, "c_7=:1", 5, 0, -inf, 1.0, "c7=:1"},
        {Kind::limit, "c6=2:", 4, 0, 2.0, inf, "c6=2:"},
        {Kind::limit, "c4=:", 3, 0, -inf, inf, "c4=:"},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(c.text);
        const char* option = c.kind == Kind::fix ? "--fix" : "--limit";
        const ControlEntry e = analysis::parsecontrol(c.kind, option, c.text);
        EXPECT_EQ(e.param, c.param);
        // The name loses its underscore, but the number keeps its spelling: "c_3=-1.5e-2" is shown
        // as "c3=-1.5e-2", not as -0.015.
        EXPECT_EQ(e.what, std::string(option) + " " + c.shown);
        // Only the fields of the entry's own kind are compared; the zeros the table holds for the
        // other kind are fillers.
        if (c.kind == Kind::fix) {
            ASSERT_TRUE(e.value);
            EXPECT_EQ(*e.value, c.value);
        } else {
            EXPECT_EQ(e.range.lower, c.lower);
            EXPECT_EQ(e.range.upper, c.upper);
        }
    }
}

// A text that must be refused, with the full message, which opens with the option and the text
// exactly as given, even a trailing blank.
struct Refused {
    Kind kind;
    const char* text;
    const char* message;
};

TEST(FitRequest, RefusesATextInItsOwnWords) {
    // Infinity and NaN are refused when written out, though a limit may be infinite by leaving its
    // side empty. A number must fill the whole text, so "5 " fails.
    const Refused cases[] = {
        {Kind::fix, "c5=1",
         "--fix c5=1: expected c1, c2, c3, c4, c6, c7 or c8, then '=' and a value"},
        {Kind::fix, "c3", "--fix c3: expected c1, c2, c3, c4, c6, c7 or c8, then '=' and a value"},
        {Kind::fix, "c3=x", "--fix c3=x: \"x\" is not a finite number"},
        {Kind::fix, "c3=inf", "--fix c3=inf: \"inf\" is not a finite number"},
        {Kind::fix, "c3=5 ", "--fix c3=5 : \"5 \" is not a finite number"},
        {Kind::limit, "d7=0:1",
         "--limit d7=0:1: expected c1, c2, c3, c4, c6, c7 or c8, then '=' and a range LOW:HIGH"},
        {Kind::limit, "c7=1", "--limit c7=1: expected LOW:HIGH"},
        {Kind::limit, "c7=0:y", "--limit c7=0:y: \"y\" is not a finite number"},
        {Kind::limit, "c7=nan:1", "--limit c7=nan:1: \"nan\" is not a finite number"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            analysis::parsecontrol(c.kind, c.kind == Kind::fix ? "--fix" : "--limit", c.text);
            // Reached only if nothing was thrown. It records a failure without leaving the test,
            // so the remaining texts are still tried.
            ADD_FAILURE() << "taken";
        } catch (const RequestError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The word is matched with its case.
    EXPECT_TRUE(analysis::parsephysical("physical"));
    EXPECT_THROW(analysis::parsephysical("Physical"), RequestError);
}

// Builds a request from texts by way of parsecontrol, which sees one text at a time; conflicts
// between entries are therefore left for finishcontrol to find.
ControlRequest request(bool physical, const std::vector<std::pair<Kind, const char*>>& texts) {
    ControlRequest r;
    r.physical = physical;
    for (const auto& [kind, text] : texts)
        r.entries.push_back(
            analysis::parsecontrol(kind, kind == Kind::fix ? "--fix" : "--limit", text));
    return r;
}

TEST(FitRequest, FinishesIntoTheControl) {
    // Nothing asked: no limits at all, so that a fit runs as without control.
    const analysis::ParamControl none = analysis::finishcontrol({});
    // The limits are empty, yet fixed still has a place for each of the seven parameters.
    EXPECT_TRUE(none.limits.empty());
    ASSERT_EQ(none.fixed.size(), 7u);

    // Physical ranges, of which a fix and a range replace their parameters'.
    const ControlRequest r = request(true, {{Kind::fix, "c3=5"}, {Kind::limit, "c7=0.1:0.5"}});
    const analysis::ParamControl c = analysis::finishcontrol(r);
    const std::vector<numerics::ParamLimit> physical = analysis::physicallimits();
    ASSERT_EQ(c.limits.size(), 7u);
    // The parameters named by no entry, that is, all but c3 (index 2) and c7 (index 5), keep their
    // physical ranges.
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u}) {
        EXPECT_EQ(c.limits[i].lower, physical[i].lower) << i;
        EXPECT_EQ(c.limits[i].upper, physical[i].upper) << i;
        EXPECT_FALSE(c.fixed[i]) << i;
    }
    // A fix shows in two places: the flag in limits says that the parameter is held, and fixed
    // gives the value to hold it at.
    EXPECT_TRUE(c.limits[2].fixed);
    EXPECT_EQ(c.fixed[2], 5.0);
    EXPECT_EQ(c.limits[5].lower, 0.1);
    EXPECT_EQ(c.limits[5].upper, 0.5);
    // The request describes itself with the physical ranges first, then its entries in the order
    // given.
    EXPECT_EQ(r.text(), "physical limits, --fix c3=5, --limit c7=0.1:0.5");

    // Without physical, a range leaves the others open; a fix without a value holds
    // its parameter at its start.
    ControlRequest held = request(false, {{Kind::limit, "c1=:1"}});
    // Made by hand, because parsecontrol refuses a fix without "=" and a value. Index 6 is c8.
    held.entries.push_back({Kind::fix, 6, std::nullopt, {}, "fix"});
    const analysis::ParamControl h = analysis::finishcontrol(held);
    EXPECT_EQ(h.limits[0].upper, 1.0);
    // A single range is enough to fill limits for every parameter, the unnamed ones running from
    // -inf to inf.
    EXPECT_EQ(h.limits[1].lower, -inf);
    EXPECT_EQ(h.limits[1].upper, inf);
    EXPECT_TRUE(h.limits[6].fixed);
    // No value is stored, although the flag above is set; this is what tells "hold at the start"
    // from "hold at a value".
    EXPECT_FALSE(h.fixed[6]);
}

TEST(FitRequest, FinishingRefusesWhatDoesNotGoTogether) {
    // Each text here is readable alone, so request() does not throw and the refusal comes from
    // finishcontrol. The later entry of a pair is the one blamed; "c_3" and "c3" count as one
    // parameter, and even two equal fixes are refused.
    const std::pair<ControlRequest, const char*> cases[] = {
        {request(false, {{Kind::fix, "c3=5"}, {Kind::limit, "c_3=0:1"}}),
         "--limit c3=0:1: c3 is already fixed or limited"},
        {request(true, {{Kind::limit, "c7=0:1"}, {Kind::limit, "c7=0:2"}}),
         "--limit c7=0:2: c7 is already fixed or limited"},
        {request(false, {{Kind::fix, "c2=1"}, {Kind::fix, "c2=1"}}),
         "--fix c2=1: c2 is already fixed or limited"},
        {request(false, {{Kind::limit, "c4=2:1"}}),
         "--limit c4=2:1: the lower bound is above the upper one"},
    };
    for (const auto& [r, message] : cases) {
        SCOPED_TRACE(message);
        try {
            analysis::finishcontrol(r);
            ADD_FAILURE() << "taken";
        } catch (const RequestError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
