import com.tolvar.vandrel.forte4java.VdAction;
import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * getNativeEnvp gives the process environment, each entry decoded from its bytes as String(byte[])
 * decodes them, also when the bytes are not (modified) UTF-8.
 */
public class EnvironmentTest {
    /** The environment the process started with, decoded as String(byte[]) does. */
    static List<String> startEnvironment() throws Exception {
        byte[] all = Files.readAllBytes(Paths.get("/proc/self/environ"));
        List<String> entries = new ArrayList<>();
        ByteArrayOutputStream entry = new ByteArrayOutputStream();
        for (byte b : all) {
            if (b == 0) {
                entries.add(new String(entry.toByteArray()));
                entry.reset();
            } else {
                entry.write(b);
            }
        }
        return entries;
    }

    static String decoded(String name, byte[] value) {
        byte[] n = (name + "=").getBytes(StandardCharsets.US_ASCII);
        byte[] all = Arrays.copyOf(n, n.length + value.length);
        System.arraycopy(value, 0, all, n.length, value.length);
        return new String(all);
    }

    public static void main(String[] args) throws Exception {
        String[] envp = new VdAction().getNativeEnvp();
        Check.isTrue(envp != null, "getNativeEnvp gave an array");
        if (envp == null) Check.done("EnvironmentTest");
        List<String> got = Arrays.asList(envp);

        Check.isTrue(got.contains("VDF4J_ENV_ASCII=plain value"), "the ASCII entry is there unchanged");
        Check.isTrue(got.contains(decoded("VDF4J_ENV_UTF8", new byte[] {'c', 'a', 'f', (byte) 0xc3, (byte) 0xa9})),
                "the UTF-8 entry decodes as String(byte[]) decodes it");
        Check.isTrue(got.contains("VDF4J_ENV_UTF8=caf\u00e9"), "with UTF-8 as the default charset it reads caf\u00e9");
        byte[] raw = {'r', 'a', 'w', (byte) 0xff, (byte) 0xfe, (byte) 0xc0, (byte) 0x80, 'e', 'n', 'd'};
        Check.isTrue(got.contains(decoded("VDF4J_ENV_BYTES", raw)),
                "bytes that are not UTF-8 decode as String(byte[]) decodes them");

        // Every entry that the process started with is there, in the same order.
        List<String> start = startEnvironment();
        int at = 0;
        for (String entry : start) {
            int found = got.subList(at, got.size()).indexOf(entry);
            if (found < 0) {
                Check.fail("entry missing or out of order: " + Check.show(entry));
            } else {
                at += found + 1;
            }
        }
        Check.isTrue(got.size() >= start.size(), "no fewer entries than the process started with");
        for (String entry : got) Check.isTrue(entry.indexOf('=') >= 0, "entry has NAME=value form: " + Check.show(entry));
        Check.done("EnvironmentTest");
    }
}
