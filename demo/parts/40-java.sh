# Sourced by run-demo.sh (build, VD_MACHINE_ROOT and PATH set): a Java program asks the status of
# paths through libvdf4j in a real VM.
java_vob=java_demo
echo "Installing the product and a repository \"$java_vob\" with a dynamic view \"java_view\"..."
vandsetup install >/dev/null
vandsetup mkvob "$java_vob" >/dev/null
vandsetup add "$java_vob\\src\\Main.java" -content 'class Main {}' >/dev/null
vandsetup add "$java_vob\\src\\Util.java" -content 'class Util {}' >/dev/null
vandsetup mkview -dynamic java_view >/dev/null
vandsetup checkout "M:\\java_view\\$java_vob\\src\\Util.java" -c "demo edit" >/dev/null
echo "Status from Java, each code with what it means (a path outside every view throws):"
"${JAVA:-java}" -Dfile.encoding=UTF-8 -Djava.library.path="$build/lib" \
  -cp "$build/lib/vdf4j.jar:$build/lib/vdf4j-demo.jar" StatusQuery \
  "M:\\java_view\\$java_vob\\src\\Main.java" \
  "M:\\java_view\\$java_vob\\src\\Util.java" \
  "C:\\outside\\notes.txt"
