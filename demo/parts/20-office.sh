# Sourced by run-demo.sh (build, VD_MACHINE_ROOT and PATH set): Word, Excel and PowerPoint load the
# Office add-in from their add-in keys; the popup and the window caption follow the document.
office_vob=office_demo
echo "Installing the product and a repository \"$office_vob\" with documents, and a dynamic view \"office_dyn\"..."
vandsetup install >/dev/null
vandsetup mkvob "$office_vob" >/dev/null
vandsetup add "$office_vob\\docs\\plan.doc" -content 'The plan, first draft.' >/dev/null
vandsetup add "$office_vob\\docs\\budget.xls" -content 'Budget;100' >/dev/null
vandsetup mkview -dynamic office_dyn >/dev/null
echo "The add-in registers itself (classes, type library keys, the three Office add-in entries);"
echo "Word's template vandrel.dot goes into Word's template folder:"
officehost register "Z:${build//\//\\}\\lib\\libvdmsoaddin.so"
mkdir -p "$VD_MACHINE_ROOT/drives/c/Program Files/Microsoft Office/Templates"
: >"$VD_MACHINE_ROOT/drives/c/Program Files/Microsoft Office/Templates/vandrel.dot"
office_doc="M:\\office_dyn\\$office_vob\\docs\\plan.doc"
echo "Word opens the checked-in plan.doc: the read-only warning shows (answered OK), the buttons and the"
echo "caption say \"checked in\"; a click on Check Out reaches the add-in's command dispatch:"
officehost word --answer ok open "$office_doc" menu caption click 'Check &Out...'
echo "vandtool checks plan.doc out; Word opens it again and the refresh says \"checked out\":"
vandtool checkout -nc "$office_doc"
officehost word --scripted open "$office_doc" menu caption
echo "Excel opens the budget (no warning: the user ticks \"Don't show\" in Word first) and hides the"
echo "popup when its last workbook closes:"
vandtool uncheckout -rm "$office_doc" >/dev/null
officehost word --answer check:102,ok open "$office_doc"
officehost excel --scripted open "M:\\office_dyn\\$office_vob\\docs\\budget.xls" caption close menu
