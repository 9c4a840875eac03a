# Sourced by run-demo.sh (build, VD_MACHINE_ROOT and PATH set): Visual Studio .NET opens a solution
# from version control; its solution and project files are hidden while the IDE fetches them.
vs_vob=vs_demo
vs_shop="M:\\vs_dyn\\$vs_vob\\shop"
echo "A repository \"$vs_vob\" with a solution Shop.sln and its two projects, seen in the dynamic view \"vs_dyn\"..."
vandsetup install >/dev/null
vandsetup mkvob "$vs_vob" >/dev/null
vandsetup add "$vs_vob\\shop\\Shop.sln" -content 'Global
	GlobalSection(SourceCodeControl) = preSolution
		SccNumberOfProjects = 3
		SccLocalPath0 = .
		SccProjectUniqueName1 = Web\\Web.csproj
		SccLocalPath1 = .
		SccProjectUniqueName2 = Lib\\Lib.csproj
		SccLocalPath2 = .
	EndGlobalSection
EndGlobal' >/dev/null
vandsetup add "$vs_vob\\shop\\Web\\Web.csproj" -content '<Project Name="Web"/>' >/dev/null
vandsetup add "$vs_vob\\shop\\Lib\\Lib.csproj" -content '<Project Name="Lib"/>' >/dev/null
vandsetup mkview -dynamic vs_dyn >/dev/null
echo "The IDE (caller \"VsScc\") chooses the folder, lists it (the solution is whited out in the view and the"
echo "project files are left out of the list), gets the solution (it comes back, its projects are hidden), then"
echo "gets each project (each comes back). The detail lines (trace2) say what is hidden and brought back:"
sccide --lib "$build/lib/libvdscc.so" --caller "VsScc" --scripted --answer "$vs_shop" \
  trace2 1 init projpath 'C:\' open "$vs_shop" flags 1 populatelist get "$vs_shop" flags 0 \
  get "$vs_shop\\Shop.sln" get "$vs_shop\\Web\\Web.csproj" get "$vs_shop\\Lib\\Lib.csproj" uninit trace2 0
echo "Everything is back in the view:"
vandtool ls "$vs_shop" "$vs_shop\\Web" "$vs_shop\\Lib"
