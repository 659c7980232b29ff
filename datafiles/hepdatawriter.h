// Writer of results in the HEPData YAML submission format, the field's archive format:
// a folder with submission.yaml and one YAML file per table. Emitted with yaml-cpp.
//
// SUBMISSION (submission.yaml)
//
// A comment line saying that pionfit wrote it (by which it knows the folder as its
// own), then a stream of YAML documents: first one with the submission's "comment", then one per
// table:
//   name         the table's name (HEPData allows 64 characters)
//   description  what the table holds
//   keywords     a list of {name, values}: reactions, observables, ...
//   data_file    the table's file name, in the same folder
//
// TABLE (one file each)
//
//   independent_variables   a list of variables, each {header: {name, units}, values}
//   dependent_variables     a list of variables, each {header: {name, units},
//                           qualifiers: [{name, value, units}], values}
//   values                  one entry per row, every variable of a table the same
//                           number: {value} (a number or a text), {low, high} (a
//                           bin), or both; a dependent variable's entries may carry
//                           errors: [{symerror: e}] or [{asymerror: {plus, minus}}]
//                           (minus written as the signed offset, so negative)
//
// Numbers are written in the shortest form that reads back as the same double, as
// plain YAML scalars, an exponent form always with a point ("2.0e-04": YAML 1.1
// readers take "2e-04" for a text). Text values are quoted. Headers without units
// leave "units" out; a value without errors has no "errors" key.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace datafiles {

struct HepValue {
    std::optional<double> value;      // the number; none with text or a bare bin
    std::string text;                 // a text value (independent variables) when not empty
    std::optional<double> low, high;  // a bin
    std::optional<double> symerror;   // one error both ways
    std::optional<std::pair<double, double>> asymerror;  // {plus, minus}, minus <= 0
};

struct HepQualifier {
    std::string name, value, units;  // units may be empty
};

struct HepVariable {
    std::string name, units;               // units may be empty
    std::vector<HepQualifier> qualifiers;  // dependent variables only
    std::vector<HepValue> values;
};

struct HepKeyword {
    std::string name;
    std::vector<std::string> values;
};

struct HepTable {
    std::string name;  // at most 64 characters
    std::string description;
    std::string file;  // the file name in the folder, ending in .yaml
    std::vector<HepKeyword> keywords;
    std::vector<HepVariable> independent, dependent;
};

struct HepSubmission {
    std::string comment;
    std::vector<HepTable> tables;
};

// Why the submission cannot be written as it is: no tables, a name longer than 64
// characters, a file name that is not a plain ".yaml" name other than submission.yaml
// or that two tables share, a table without dependent variables, variables with
// different numbers of rows, or a number that is not finite. None when it can.
std::optional<std::string> hepdatacheck(const HepSubmission& s);

// The text of submission.yaml and of each table file, as (file name, text), the
// tables first and submission.yaml last. The submission must pass hepdatacheck.
std::vector<std::pair<std::string, std::string>> hepdatatexts(const HepSubmission& s);

// Writes the submission as the folder dir (its parent must exist), resolved once
// (foundation/outputpath.h). A new folder, or one an earlier submission of pionfit
// made (its submission.yaml begins with the comment line this writer writes), is
// written beside and takes dir's place whole (newfolder.h): never a mix of two
// submissions, and the earlier one stays complete when anything fails. Into a
// folder pionfit did not make the files are written only with force, one by one,
// each complete, the tables first and submission.yaml last, so that the submission
// never lists a table that is not there; without force it is refused.
// Returns why it failed (the submission's fault, or the folder's, naming the path).
std::optional<std::string> writehepdata(const std::string& dir, const HepSubmission& s,
                                        bool force = false);

}  // namespace datafiles
