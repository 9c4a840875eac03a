import com.tolvar.vandrel.forte4java.VdFileSystem;

/** Prints the status code of each path given, or the exception's text, as the IDE would get them. */
public class StatusQuery {
    public static void main(String[] args) {
        VdFileSystem fs = new VdFileSystem();
        for (String path : args) {
            try {
                System.out.println(path + ": status " + fs.getFileStatus(path));
            } catch (Exception e) {
                System.out.println(path + ": " + e.getClass().getName() + ": " + e.getMessage().stripTrailing());
            }
        }
    }
}
