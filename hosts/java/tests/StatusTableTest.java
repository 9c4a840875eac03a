import com.tolvar.vandrel.forte4java.VdFileSystem;

/** The status code of a path in each repository state of the installation that the runner made. */
public class StatusTableTest {
    private static final String[][] CODES = {
        // path, code, state
        {"M:\\dev", "5", "dynamic view root"},
        {"C:\\snap\\dev_sv", "5", "snapshot view root"},
        {"M:\\dev\\src", "3", "repository root folder"},
        {"M:\\dev\\src\\dir", "3", "checked-in folder, dynamic view"},
        {"C:\\snap\\dev_sv\\src\\dir", "3", "checked-in folder, snapshot view"},
        {"M:\\dev\\src\\sub", "4", "checked-out folder"},
        {"M:\\dev\\src\\dir\\a.c", "1", "checked-in file, dynamic view"},
        {"m:\\DEV\\src\\DIR\\A.C", "1", "checked-in file, named in another case"},
        {"M:\\dev\\src\\dir\\b.c", "4", "checked out reserved"},
        {"M:\\dev\\src\\dir\\c.c", "4", "checked out unreserved"},
        {"M:\\dev\\src\\dir\\d.c", "1", "checked in here, checked out in another view"},
        {"M:\\other\\src\\dir\\d.c", "4", "checked out in the view it is asked in"},
        {"C:\\snap\\dev_sv\\src\\dir\\a.c", "1", "checked-in file, snapshot view"},
        {"C:\\snap\\dev_sv\\src\\dir\\f.c", "4", "checked out in the snapshot view"},
        {"C:\\snap\\dev_sv\\src\\dir\\e.c", "6", "hijacked snapshot copy"},
        {"M:\\dev\\src\\dir\\private.txt", "2", "view-private file, dynamic view"},
        {"C:\\snap\\dev_sv\\src\\dir\\private.txt", "2", "view-private file, snapshot view"},
        {"M:\\dev\\notes.txt", "2", "in a dynamic view outside its repositories"},
        {"C:\\snap\\dev_sv\\notes.txt", "2", "in a snapshot view outside its repositories"},
    };

    private static final String[][] NOT_OBJECTS = {
        // path, the message the libraries give
        {"C:\\elsewhere\\x.txt", "Unable to resolve \"C:\\elsewhere\\x.txt\": it is not in a view.\n"},
        {"M:\\dev\\src\\dir\\missing.c", "Unable to resolve \"M:\\dev\\src\\dir\\missing.c\": it does not exist.\n"},
    };

    public static void main(String[] args) {
        VdFileSystem fs = new VdFileSystem();
        for (String[] row : CODES) {
            try {
                Check.equal(Integer.parseInt(row[1]), fs.getFileStatus(row[0]), row[2] + " (" + row[0] + ")");
            } catch (Exception e) {
                Check.fail(row[2] + " (" + row[0] + ") threw " + Check.show(e.getMessage()));
            }
        }
        for (String[] row : NOT_OBJECTS) {
            try {
                Check.fail(row[0] + " gave the code " + fs.getFileStatus(row[0]) + " instead of an exception");
            } catch (Exception e) {
                Check.equal(Exception.class, e.getClass(), "exception class for " + row[0]);
                Check.equal("Not a VOB object:\n" + row[1], e.getMessage(), "exception text for " + row[0]);
            }
        }
        Check.done("StatusTableTest");
    }
}
