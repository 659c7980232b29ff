// The fixed names of the input files, relative to the data directory (the viewer's
// working directory). The data-file library owns them (datafiles/foldernames.h),
// since its importer writes folders under the same names.
#pragma once

#include "datafiles/foldernames.h"

namespace analysis {

using datafiles::lasfile;
using datafiles::probmapfile;
using datafiles::resultsfolder;

}  // namespace analysis
