# Sourced by run-demo.sh (build, VD_MACHINE_ROOT and PATH set): the provider runs a command line in
# process for a PowerBuilder project, and stagelib rebuilds a PowerBuilder library from its list.
pb_vob=pb_demo
echo "A repository \"$pb_vob\" with two PowerBuilder objects, their library and its object list, seen in the view \"pb_dyn\"..."
vandsetup install >/dev/null
vandsetup mkvob "$pb_vob" >/dev/null
vandsetup add "$pb_vob\\app\\w_main.srw" -content 'forward global type w_main from window' >/dev/null
vandsetup add "$pb_vob\\app\\d_list.srd" -content 'release 8; datawindow(units=0)' >/dev/null
vandsetup add "$pb_vob\\app\\shared.pol" -content 'w_main.srw
d_list.srd' >/dev/null
pb_empty_lib="$(mktemp -d "${TMPDIR:-/tmp}/vdpbl-XXXXXX")/empty.pbl"
pbimport 8.0 pblcreate "Z:$(printf '%s' "$pb_empty_lib" | tr / '\\')" >/dev/null
vandsetup add "$pb_vob\\app\\shared.pbl" -from "$pb_empty_lib" >/dev/null
rm -rf "$(dirname "$pb_empty_lib")"
vandsetup mkview -dynamic pb_dyn >/dev/null
pb_dir="M:\\pb_dyn\\$pb_vob\\app"
echo "PowerBuilder, through the SCC host, creates the library attribute types and sets them with ASccExecCmd:"
sccide --lib "$build/lib/libvdscc.so" --caller "PowerBuilder" --window PBFRAME80 --scripted init open "$pb_dir" \
  exec "$pb_dir" 'mkattype -c "PowerBuilder version" PB_VER' \
  exec "$pb_dir" 'mkattype -c "PowerBuilder application associated with library" PB_APP' \
  exec "$pb_dir" 'mkattype -c "PowerBuilder PUBLIC library associated with PBL" PB_PUBLIC' \
  exec "$pb_dir" 'mkattr -rep -c "PowerBuilder version" PB_VER ^"8.0^" "shared.pbl@@"' \
  exec "$pb_dir" 'mkattr -rep -c "PowerBuilder application associated with library" PB_APP ^"shop^" "shared.pbl@@"' \
  exec "$pb_dir" 'mkattr -rep -c "PowerBuilder PUBLIC library associated with PBL" PB_PUBLIC ^"C:/PB/shop.pbl^" "shared.pbl@@"' \
  uninit
echo "A folder that does not exist runs nothing:"
sccide --lib "$build/lib/libvdscc.so" --caller "PowerBuilder" --window PBFRAME80 --scripted init open "$pb_dir" \
  exec "M:\\pb_dyn\\$pb_vob\\nowhere" 'mkattype -nc PB_OTHER' uninit || echo "(the host reports the failed call)"
echo "stagelib rebuilds the library from its list (it checks the library out and runs pbimport twice):"
stagelib -silent "$pb_dir\\shared.pol" </dev/null
echo "The rebuilt library, left checked out:"
cat "$VD_MACHINE_ROOT/drives/m/pb_dyn/$pb_vob/app/shared.pbl"
vandsetup describe "$pb_dir\\shared.pbl"
