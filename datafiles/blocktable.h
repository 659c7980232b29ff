// Reader of block tables (".dat"): the plain format in which validation suites
// keep published double-differential pion-production cross-sections, one file per
// beam momentum, pion charge and spectrometer.
//
// FILE NAME
//
//   <beam>_<Target>_<P>GeV_<piplus|piminus>_<LA|FW>.dat
//
//   beam      the beam particle, as written ("proton")
//   Target    the target's element symbol, as written ("Ta")
//   P         the beam momentum in GeV/c, a decimal number ("3.0", "12"); only 3,
//             5, 8 and 12 are imported, never rounded
//   piplus, piminus   the pion charge
//   LA        large angle: the LAS table, values d2sigma/dp dtheta in barn per
//             GeV/c per radian of polar angle
//   FW        forward: a forward file, values d2sigma/dp dOmega in barn per GeV/c
//             per steradian
//
// The overrides (--momentum, --charge, --region, --unit) replace the matching part
// for every file. A name that does not follow the pattern is no error when the
// overrides give the momentum, the charge and the region; beam and target are then
// unknown. Case does not matter in "GeV", "piplus", "LA" and the like.
//
// FILE FORMAT
//
// Plain text; a line ends at LF, and a CR right before it is dropped. Lines of
// nothing but spaces and tabs are skipped wherever they stand. The rest is blocks,
// one after another to the end of the file, one per polar-angle bin:
//
//   line 1    two numbers   thlow thhigh: the angle bin, rad
//                           (0 <= thlow < thhigh <= pi)
//   line 2    one number    n: how many rows follow, a whole number >= 0
//   n lines   four numbers  pmin pmax value error:
//                             pmin, pmax    the pion momentum bin, GeV/c
//                                           (0 <= pmin < pmax)
//                             value, error  the cross-section and its total error,
//                                           in the unit the name or --unit gives
//
// Numbers are decimal, read as textio.h reads them; "inf", "nan" and numbers
// beyond the range of a double are refused. Nothing else may stand on a line. A
// file that ends inside a block, a line that is not what its place asks for, or a
// large-angle block on another angle bin than the nine LAS rows is an error naming
// the file and line, and nothing of the file is used. Every row read is kept as
// published; the import's checks (importchecks.h) judge them afterwards. The
// import reads the file (dataimport.h) as every reader does: a regular file of at
// most 64 MiB (textfilelimit).
#pragma once

#include <string>
#include <string_view>

#include "datafiles/importset.h"

namespace datafiles {

// Reads a block table from its text. file is the name for messages; its last
// part (after the last "/") follows the file-name pattern above.
TableRead parseblocktable(std::string_view text, const std::string& file,
                          const ImportOverrides& overrides);

}  // namespace datafiles
