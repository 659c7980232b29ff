// pionview: the full-screen viewer. Runs in the directory that holds the data
// files; the command line is ignored.
#include "viewer/viewer.h"

int main() { return viewer::viewermain(); }
