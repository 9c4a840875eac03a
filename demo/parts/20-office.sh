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
echo "caption say \"checked in\"; a click on History starts the product's history browser:"
officehost word --answer ok open "$office_doc" menu caption click '&History'
echo "vandtool checks plan.doc out; Word opens it again and the refresh says \"checked out\":"
vandtool checkout -nc "$office_doc"
officehost word --scripted open "$office_doc" menu caption
echo "Excel opens the budget (no warning: the user ticks \"Don't show\" in Word first) and hides the"
echo "popup when its last workbook closes:"
vandtool uncheckout -rm "$office_doc" >/dev/null
officehost word --answer check:102,ok open "$office_doc"
officehost excel --scripted open "M:\\office_dyn\\$office_vob\\docs\\budget.xls" caption close menu
echo "Word's commands: Check Out, an edit, Check In, then Compare with the predecessor. The prompts (the"
echo "add-in's, Word's and those of the product's dialog tool vanddlg, a child process) are answered from"
echo "a script that the parent and its children share:"
vandtool uncheckout -rm "$office_doc" >/dev/null 2>&1 || true
t=$'\t'
{
  echo "vandrel answers 1"
  echo "consumed${t}0"
  echo "expect${t}0${t}Dialog${t}4100${t}0${t}0${t}2${t}${t}"
  echo "step${t}set-text${t}4102${t}0${t}second draft"
  echo "step${t}press${t}1${t}0${t}"
  echo "expect${t}0${t}Dialog${t}4110${t}0${t}0${t}1${t}${t}"
  echo "step${t}press${t}1${t}0${t}"
  echo "expect${t}0${t}MessageBox${t}0${t}1${t}0${t}0${t}Vandrel functions will not be available${t}"
} >"$VD_MACHINE_ROOT/office-answers"
VD_UI_USER="answers:office-answers" officehost word open "$office_doc" click 'Check &Out...' \
  edit 'The plan, second draft.' click 'Check &In...' click '&Compare with Previous Version' caption
echo "The repository holds the new version, and the compare started the graphical diff (tool journal):"
vandtool lshistory -short "$office_doc" 2>/dev/null || vandsetup describe "$office_doc"
tail -n 1 "$VD_MACHINE_ROOT/drives/c/Ulmora/Vandrel/var/log/tools.journal"
