// Reader of HEPData records in their YAML submission format: the tables of
// double-differential pion-production cross-sections, and the submission.yaml
// that lists a record's tables. Parsed with yaml-cpp's parser into a small tree
// of our own (yamltree.h: aliases counted against a bound on the size they stand
// for); only the keys below are read, and every place that is not as described
// is an error naming the file, the line and the YAML path.
//
// SUBMISSION (submission.yaml)
//
// A stream of YAML documents. Each document that is a map with a "data_file" key
// names one table, a file name relative to the submission's folder (the import
// reads it only when it lies inside that folder, recordfile.h); other documents
// (the record's description) are not read.
//
// TABLE
//
//   independent_variables   a list of variables, each {header: {name, units}, values}
//     the pion momentum     the variable whose units are a momentum (unittext.h);
//                           values are bins {low, high} (a "value" beside them is
//                           not read); a name starting with PT (transverse
//                           momentum) is refused: the data folder holds bins in p
//     the polar angle       at most one variable whose units are RAD, MRAD or DEG,
//                           values {low, high}
//     any other variable    is an error
//   dependent_variables     a list; each one is one data set (so a table with one
//                           variable per beam momentum gives one set per momentum):
//     header.units          the cross-section unit (unittext.h), for example
//                           B/(GEV/C*SR) or MB/(GEV/C*RAD); --unit overrides it
//     qualifiers            a list of {name, value, units}:
//       RE                  the reaction "<beam> <target> --> PI+ X" (or PI-): the
//                           beam ("P" is a proton), the target (its element
//                           symbol, "TA" is Ta) and the pion charge
//       PLAB (or P)         the beam momentum, units GEV/C (or any momentum unit;
//                           none is read as GeV/c, with a note); only 3, 5, 8 and 12
//                           GeV/c are imported, never rounded
//       THETA               the polar-angle bin of every row when there is no angle
//                           variable: "0.35-0.55" or "0.35 TO 0.55", units RAD,
//                           MRAD or DEG
//       any other           not used, listed in a note
//     values                one entry per row, in the order of the independent
//                           variables' values:
//       value               the cross-section; "-", "" or nothing marks a bin
//                           without a measurement, skipped and counted
//       errors              a list of error sources, each {symerror: e} or
//                           {asymerror: {plus: a, minus: b}}, every number
//                           absolute or a percentage of the value ("4.4%");
//                           "label" is not read. Several sources are added in
//                           quadrature (a note says so); an asymmetric one counts
//                           as the mean of |a| and |b| (a warning says how many rows
//                           were symmetrised); a side left empty ('') counts as the
//                           other side; a negative symerror counts as its size
//                           (a warning says how many rows had one). No errors list
//                           gives an error of 0.
//
// Numbers may be written as YAML numbers or strings ("8.0"); they are decimal as
// textio.h reads them, finite, and nothing else may stand in the scalar.
//
// The options --momentum, --charge, --region and --unit replace the qualifiers'
// or header's word for every data set. Without --region a data set whose angle
// bins are all among the nine LAS rows (0.35 to 2.15 rad in steps of 0.2) goes to
// the LAS table, any other to a forward file; --region las with another bin is an
// error naming the row.
//
// A table listed by a submission whose dependent variable is no cross-section (a
// yield, a ratio) is passed over with a warning; named on the command line it is
// an error. The import reads the files (dataimport.h) as every reader does: a
// regular file of at most 64 MiB (textfilelimit).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafiles/importset.h"

namespace datafiles {

// What a YAML input is and gave.
struct YamlRead {
    bool submission = false;
    std::vector<std::string> tables;  // a submission's data_file names, as written
    TableRead table;                  // a table's sets; error set for any bad input
};

// Reads the text of a YAML input. file names it in messages; listed tells a table
// that a submission named (a table that is no cross-section is then skipped with
// a warning rather than refused).
YamlRead parseyaml(std::string_view text, const std::string& file, const ImportOverrides& overrides,
                   bool listed = false);

// PLAIN TABLES
//
// Any other HEPData table, whatever its variables measure (the yields against beam
// momentum that pionfit yield writes, for example), read as numbers:
//   independent_variables   each {header: {name, units}, values}; a value is a bin
//                           {low, high} or a point {value}
//   dependent_variables     each {header: {name, units}, qualifiers, values}; a
//                           value is {value, errors} as above, its error sources
//                           added in quadrature, an asymmetric one as the mean of
//                           its sides (asymmetric says that one was)
// Every variable has as many values as the first independent one.
struct PlainVariable {
    std::string name, units;
    std::vector<std::pair<std::string, std::string>> qualifiers;  // name, value
    std::vector<double> low, high;                                // bins; NaN for a point
    std::vector<double> values;  // points and dependent values; NaN for a bin
    std::vector<double> errors;  // dependent variables: 0 without an errors list
    bool asymmetric = false;
};
struct PlainTable {
    std::vector<PlainVariable> independent, dependent;
    std::optional<std::string> error;  // "file:line: YAML path: what" on bad input
};

// Reads one table from the text of a YAML file; file names it in messages.
PlainTable parseplaintable(std::string_view text, const std::string& file);

}  // namespace datafiles
