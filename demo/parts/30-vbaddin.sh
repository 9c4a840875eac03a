# Sourced by run-demo.sh (build, VD_MACHINE_ROOT and PATH set): the Visual Basic IDE and the Visual
# Studio shared environment load the Visual Basic / Visual J++ add-in; its toolbar and Tools popup
# start the product's tools, which record what they were started with in the tool journal.
vb_vob=vb_demo
echo "Installing the product and a repository \"$vb_vob\" with a Basic form and Java sources, a dynamic view \"vb_dyn\"..."
vandsetup install >/dev/null
vandsetup mkvob "$vb_vob" >/dev/null
vandsetup add "$vb_vob\\app\\Form1.frm" -content 'VERSION 5.00' >/dev/null
vandsetup add "$vb_vob\\java\\A.java" -content 'class A {}' >/dev/null
vandsetup mkview -dynamic vb_dyn >/dev/null
vb_journal="$VD_MACHINE_ROOT/drives/c/Ulmora/Vandrel/var/log/tools.journal"
: >"$vb_journal"
echo "The add-in registers itself (its classes and the shared environment's \"Vandrel Tools\" entry);"
echo "the Basic IDE's Add-In Manager is told to load it at start:"
vbide register "Z:${build//\//\\}\\lib\\libvdvsaddin.so"
vbide addin vdvsaddin.Connect
vb_form="M:\\vb_dyn\\$vb_vob\\app\\Form1.frm"
echo "The Basic IDE offers all fifteen commands; Version Tree and Project Checkouts act on the selected"
echo "form, Update View on the IDE's folder, Help opens the product's help; at disconnection the toolbar goes:"
vbide vb --scripted component "$vb_form" lastpath "M:\\vb_dyn\\$vb_vob\\app" bars \
  button 'Version Tree' button 'Project Checkouts' menu 'Update View' menu 'Vandrel Help' \
  unload vdvsaddin.Connect bars
echo "With VDVSADDIN=1 each tool start is shown first in the debug box (answered OK):"
VDVSADDIN=1 vbide vb --answer ok button 'Merge Manager'
echo "The shared environment offers help alone until a Java project is selected, then all fifteen; at"
echo "disconnection it keeps the toolbar hidden and disabled:"
vb_java="M:\\vb_dyn\\$vb_vob\\java\\A.java"
vbide vs --scripted solution "M:\\vb_dyn\\$vb_vob\\java\\java.sln" project J java item J "$vb_java" project C other \
  bars select J "$vb_java" open "$vb_java" button 'Version Tree' select C - bars unload vdvsaddin.Connect bars
# The tools run on by themselves; wait (a few seconds at most) until the last one has written.
for _ in $(seq 50); do
  [ "$(wc -l <"$vb_journal")" -ge 6 ] && break
  sleep 0.1
done
echo "The tools' journal:"
cat "$vb_journal"
