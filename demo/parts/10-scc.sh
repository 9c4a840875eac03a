# Sourced by run-demo.sh (build, VD_MACHINE_ROOT and PATH set): an IDE of the SCC interface loads
# libvdscc.so, opens a project in a dynamic view and one in a snapshot view, with trace lines on.
scc_vob=scc_demo
echo "Installing the product and a repository \"$scc_vob\" with a dynamic view \"scc_dyn\" and a snapshot view \"scc_snap\"..."
vandsetup install >/dev/null
vandsetup mkvob "$scc_vob" >/dev/null
vandsetup add "$scc_vob\\app\\main.c" -content 'int main(void) { return 0; }' >/dev/null
vandsetup add "$scc_vob\\app\\util.c" -content 'int util(void) { return 1; }' >/dev/null
vandsetup mkview -dynamic scc_dyn >/dev/null
vandsetup mkview -snapshot scc_snap 'C:\scc_snap' >/dev/null
vandsetup update 'C:\scc_snap' >/dev/null
echo "The SCC host initialises, opens and closes both projects and uninitialises (DebugTrace 1: trace lines to the IDE):"
sccide --lib "$build/lib/libvdscc.so" --caller "Microsoft Visual Basic" --scripted \
  version trace 1 init \
  open "M:\\scc_dyn\\$scc_vob\\app" close \
  open "C:\\scc_snap\\$scc_vob\\app" close \
  uninit trace 0 banner
