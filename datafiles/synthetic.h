// The mark of the synthetic sample: a file that the sample generator writes into the
// data folder it makes, so that what programs make from those data (figures, the
// report) can say that the data are not a measurement.
#pragma once

#include <string>

namespace datafiles {

// Its name in the data folder.
inline constexpr const char* syntheticmarker = "SYNTHETIC-SAMPLE.txt";

// What the generator writes into it, for a person who opens the folder.
inline constexpr const char* synthetictext =
    "The data in this folder are synthetic: the sampledata tool made them from the\n"
    "Sanford-Wang model with random noise, for tests and examples. They are not a\n"
    "measurement. Programs that find this file say so on what they make from it.\n";

// The footnote of what is made from such a folder (a figure, the report).
inline constexpr const char* syntheticnote =
    "These are the synthetic sample data made by the sampledata tool, not a measurement.";

// Whether folder holds a regular file of that name (a link to one counts). Anything
// else there, or a folder that cannot be looked into, counts as real data.
bool issynthetic(const std::string& folder);

}  // namespace datafiles
