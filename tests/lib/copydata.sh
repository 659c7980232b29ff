# Sourced by test scripts. copydata FROM TO: the data folder FROM copied into the
# folder TO, without what a run of the viewer leaves in its working folder (the
# colour-mix cache crarray.cgf, the screenshots pi<charge><momentum>gevc.bmp and the
# error log graphics_error.log), so that a test starts from the data alone whatever
# was run where it copies from.
copydata() {
  cp -r "$1/." "$2/"
  rm -f "$2/crarray.cgf" "$2/graphics_error.log" "$2"/pi*gevc.bmp
}
