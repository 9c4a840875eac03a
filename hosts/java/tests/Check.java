import java.util.Objects;

/** The tests' assertions: each failure is printed with what was checked, and counted. */
final class Check {
    private static int failures = 0;
    private static int checks = 0;

    private Check() {}

    static synchronized void equal(Object expected, Object actual, String what) {
        checks++;
        if (!Objects.equals(expected, actual)) {
            failures++;
            System.out.println("FAIL: " + what + "\n  expected: " + show(expected) + "\n  actual:   " + show(actual));
        }
    }

    static synchronized void isTrue(boolean condition, String what) {
        checks++;
        if (!condition) {
            failures++;
            System.out.println("FAIL: " + what);
        }
    }

    static synchronized void fail(String what) {
        checks++;
        failures++;
        System.out.println("FAIL: " + what);
    }

    /** Shows control characters and non-ASCII so that differences can be seen. */
    static String show(Object value) {
        if (value == null) return "null";
        StringBuilder out = new StringBuilder("\"");
        for (char c : value.toString().toCharArray()) {
            if (c == '\n') out.append("\\n");
            else if (c < 0x20 || c > 0x7e) out.append(String.format("\\u%04x", (int) c));
            else out.append(c);
        }
        return out.append('"').toString();
    }

    /** Ends the program: exit status 0 when every check passed. */
    static void done(String program) {
        synchronized (Check.class) {
            System.out.println(program + ": " + checks + " checks, " + failures + " failed");
            System.exit(failures == 0 && checks > 0 ? 0 : 1);
        }
    }
}
