# Sourced by run-demo.sh (build, VD_MACHINE_ROOT and PATH set): Developer Studio registers and
# connects the add-in, which starts the product's tools and builds through the IDE's Tools menu.
vandsetup install >/dev/null
echo "The add-in registers itself (ProgIDs, class, type library keys, Description):"
devstudio register "Z:${build//\//\\}\\lib\\libvandaddin.so"
mkdir -p "$VD_MACHINE_ROOT/drives/c/Work/My App"
: >"$VD_MACHINE_ROOT/drives/c/Work/My App/app.dsp"
ds_root='HKCU\Software\Microsoft\DevStudio\6.0'
echo "The IDE's Tools menu gets vbuild as its first entry; Developer Studio connects the add-in for the"
echo "first time (commands and toolbar), shows the project's view properties, and builds the project:"
devstudio addtool "C:\\Ulmora\\Vandrel\\bin\\vbuild"
devstudio dirs "C:\\VC98\\Include" "C:\\VC98\\Lib;C:\\VC98\\MFC\\Lib"
devstudio --first --scripted --project 'C:\Work\My App\app.dsp' --config 'App - Win32 Release' \
  VandrelViewProperties VandrelBuildProject | sed -n '1p;/^Vandrel/p;/^\[prompt\]/,+1p'
echo "What the tools were started with (the tool journal):"
grep -E "^(vbuild|vanddlg /viewprop)" "$VD_MACHINE_ROOT/drives/c/Ulmora/Vandrel/var/log/tools.journal" || true
echo "A project in a view that works in a WKF stream: Deliver Stream starts the merge manager on the"
echo "stream's selector:"
vandsetup mkvob ds_vob >/dev/null
vandsetup add 'ds_vob\app\app.dsp' -content '' >/dev/null
vandsetup mkview -dynamic ds_dyn >/dev/null
vandsetup mkproject ds_proj >/dev/null
vandsetup mkstream ds_stream ds_proj >/dev/null
vandsetup attach ds_dyn ds_stream >/dev/null
devstudio --project 'M:\ds_dyn\ds_vob\app\app.dsp' VandrelDeliverStream | grep '^VandrelDeliverStream'
grep -E "^vandmrgman /deliver" "$VD_MACHINE_ROOT/drives/c/Ulmora/Vandrel/var/log/tools.journal" || true
