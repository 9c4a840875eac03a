import com.tolvar.vandrel.forte4java.VdFileSystem;

/** Prints the status code of each path given, or the exception's text, as the IDE would get them. */
public class StatusQuery {
    private static final String[] MEANINGS = {
        "a snapshot view's copy", "a checked-in file", "view-private", "a checked-in folder",
        "checked out", "a view's own folder", "hijacked"};

    private static String meaning(int status) {
        return status >= 0 && status < MEANINGS.length ? " (" + MEANINGS[status] + ")" : "";
    }

    public static void main(String[] args) {
        VdFileSystem fs = new VdFileSystem();
        for (String path : args) {
            try {
                int status = fs.getFileStatus(path);
                System.out.println(path + ": status " + status + meaning(status));
            } catch (Exception e) {
                System.out.println(path + ": " + e.getClass().getName() + ": " + e.getMessage().stripTrailing());
            }
        }
    }
}
