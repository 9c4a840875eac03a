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
echo "The SCC host initialises, opens and closes both projects and uninitialises (DebugTrace 1: trace lines to the IDE)."
echo "Each result is a number with its name (0 SCC_OK: done). The capability word names what the provider offers"
echo "the IDE: remove, rename, diff, history, comments on each operation, text output to the IDE's window,"
echo "several projects open at once (SCC_CAP_REENTRANT), and so on:"
sccide --lib "$build/lib/libvdscc.so" --caller "Microsoft Visual Basic" --scripted \
  version trace 1 init \
  open "M:\\scc_dyn\\$scc_vob\\app" close \
  open "C:\\scc_snap\\$scc_vob\\app" close \
  uninit trace 0 banner
scc_file="M:\\scc_dyn\\$scc_vob\\app\\main.c"
echo "The host checks main.c out:"
sccide --lib "$build/lib/libvdscc.so" --caller "Microsoft Visual Studio" --scripted \
  init open "M:\\scc_dyn\\$scc_vob\\app" checkout "$scc_file" uninit
echo "The demonstration changes main.c; the host checks it in with a comment:"
scc_app_dir="$VD_MACHINE_ROOT/drives/m/scc_dyn/$scc_vob/app"
printf 'int main(void) { return 42; }\n' >"$scc_app_dir/main.c"
sccide --lib "$build/lib/libvdscc.so" --caller "Microsoft Visual Studio" --scripted \
  init open "M:\\scc_dyn\\$scc_vob\\app" comment "return the answer" checkin "$scc_file" uninit
echo "The product's history of main.c shows the new version with that comment:"
vandtool lshistory "$scc_file"
echo "The host adds a new file, then checks util.c out and undoes it, keeping a .keep copy:"
printf 'int added(void) { return 2; }\n' >"$scc_app_dir/added.c"
sccide --lib "$build/lib/libvdscc.so" --caller "Microsoft Visual Studio" --scripted \
  init open "M:\\scc_dyn\\$scc_vob\\app" comment "a new file" add "M:\\scc_dyn\\$scc_vob\\app\\added.c" \
  checkout "M:\\scc_dyn\\$scc_vob\\app\\util.c" uncheckout "M:\\scc_dyn\\$scc_vob\\app\\util.c" uninit
echo "The view's folder now holds:"
ls "$scc_app_dir"
vandtool lshistory "M:\\scc_dyn\\$scc_vob\\app\\added.c"
echo "The host asks the status of the files, compares util.c quietly, renames it and removes added.c; the project folder gets new versions."
echo "A status word is a set of flags: 0x1 SCC_STATUS_CONTROLLED is a file under version control, checked in;"
echo "0x2 SCC_STATUS_CHECKEDOUT is added while it is checked out here; 0x0 is a file not under version control:"
printf 'int util(void) { return 3; }\n' >"$scc_app_dir/util.c.new"
sccide --lib "$build/lib/libvdscc.so" --caller "Microsoft Visual Studio" --scripted \
  init open "M:\\scc_dyn\\$scc_vob\\app" \
  status "M:\\scc_dyn\\$scc_vob\\app\\main.c" queryinfoex "M:\\scc_dyn\\$scc_vob\\app\\util.c" \
  flags 0x10 diff "M:\\scc_dyn\\$scc_vob\\app\\util.c" flags 0 \
  rename "M:\\scc_dyn\\$scc_vob\\app\\util.c" "M:\\scc_dyn\\$scc_vob\\app\\helpers.c" \
  comment "no longer needed" remove "M:\\scc_dyn\\$scc_vob\\app\\added.c" \
  populatelist add "M:\\scc_dyn\\$scc_vob\\app\\util.c.new" uninit
rm -f "$scc_app_dir/util.c.new"
echo "The check-out options: the user turns Reserved off; the word handed out makes the next check-out unreserved:"
sccide --lib "$build/lib/libvdscc.so" --caller "Microsoft Visual Studio" --scripted --answer "uncheck:1002,ok" \
  init open "M:\\scc_dyn\\$scc_vob\\app" options checkout checkout "M:\\scc_dyn\\$scc_vob\\app\\main.c" \
  uncheckout "M:\\scc_dyn\\$scc_vob\\app\\main.c" setoption 6 1 uninit
vandtool ls "M:\\scc_dyn\\$scc_vob\\app"
