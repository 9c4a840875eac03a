import com.tolvar.vandrel.forte4java.VdFileSystem;

/**
 * The exception of a path that is no repository object, run with no product installed so that the
 * libraries give two messages: the store's, then the resolution's. The text carries them newest
 * first, each whole, however long; a null path is a NullPointerException.
 */
public class NotAVobTest {
    static String expected(String path) {
        return "Not a VOB object:\n"
                + "Unable to resolve \"" + path + "\": the repository could not be read.\n"
                + "the product is not installed\n";
    }

    static void expectException(VdFileSystem fs, String path, String what) {
        try {
            Check.fail(what + ": gave the code " + fs.getFileStatus(path) + " instead of an exception");
        } catch (Exception e) {
            Check.equal(Exception.class, e.getClass(), what + ": exception class");
            Check.equal(expected(path), e.getMessage(), what + ": exception text");
        }
    }

    public static void main(String[] args) {
        VdFileSystem fs = new VdFileSystem();
        expectException(fs, "C:\\x", "short path");
        // Messages longer than the text's first 256 bytes of room, and long enough to pass the
        // room that the first growth gives.
        expectException(fs, "C:\\" + "d".repeat(300) + "\\x.c", "message past 256 bytes");
        expectException(fs, "C:\\" + "long folder\\".repeat(100) + "x.c", "message past 1024 bytes");
        // Characters beyond modified UTF-8's reach (a supplementary one) come back as they went in.
        expectException(fs, "C:\\caf\u00e9\\\ud83d\ude00.txt", "non-ASCII path");

        try {
            int code = fs.getFileStatus(null);
            Check.fail("a null path gave the code " + code);
        } catch (NullPointerException e) {
            Check.equal("path", e.getMessage(), "a null path: NullPointerException naming the argument");
        } catch (Exception e) {
            Check.fail("a null path threw " + e);
        }
        expectException(fs, "C:\\after null", "a call after the null path");
        Check.done("NotAVobTest");
    }
}
