import com.tolvar.vandrel.forte4java.VdFileSystem;

/** getFileStatus calls per second on a checked-in file, after a warm-up. Not a test: prints the rate. */
public class GetFileStatusBench {
    public static void main(String[] args) throws Exception {
        VdFileSystem fs = new VdFileSystem();
        String path = "M:\\dev\\src\\dir\\a.c";
        for (int i = 0; i < 2000; i++) {
            if (fs.getFileStatus(path) != 1) throw new AssertionError("unexpected status for " + path);
        }
        long calls = 0;
        long start = System.nanoTime();
        long end = start + 2_000_000_000L;
        long now;
        do {
            for (int i = 0; i < 100; i++) fs.getFileStatus(path);
            calls += 100;
            now = System.nanoTime();
        } while (now < end);
        double seconds = (now - start) / 1e9;
        System.out.printf("getFileStatus from Java: %.0f calls/s (%.2f us/call, %d calls)%n", calls / seconds,
                seconds * 1e6 / calls, calls);
    }
}
