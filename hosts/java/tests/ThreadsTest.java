import com.tolvar.vandrel.forte4java.VdFileSystem;
import java.util.concurrent.CountDownLatch;

/**
 * Status calls from eight threads at once: each thread sees its own codes and exactly its own
 * messages, never another call's.
 */
public class ThreadsTest {
    static final int THREADS = 8;
    static final int ROUNDS = 150;

    public static void main(String[] args) throws InterruptedException {
        VdFileSystem fs = new VdFileSystem();
        CountDownLatch start = new CountDownLatch(1);
        Thread[] threads = new Thread[THREADS];
        for (int t = 0; t < THREADS; t++) {
            final int id = t;
            threads[t] = new Thread(() -> {
                try {
                    start.await();
                } catch (InterruptedException e) {
                    return;
                }
                String own = "C:\\elsewhere\\thread" + id + "\\x.txt";
                String expected = "Not a VOB object:\nUnable to resolve \"" + own + "\": it is not in a view.\n";
                for (int i = 0; i < ROUNDS; i++) {
                    try {
                        int a = fs.getFileStatus("M:\\dev\\src\\dir\\a.c");
                        int b = fs.getFileStatus("M:\\dev\\src\\dir\\b.c");
                        int e = fs.getFileStatus("C:\\snap\\dev_sv\\src\\dir\\e.c");
                        if (a != 1 || b != 4 || e != 6) {
                            Check.fail("thread " + id + " round " + i + ": codes " + a + " " + b + " " + e);
                            return;
                        }
                    } catch (Exception ex) {
                        Check.fail("thread " + id + " round " + i + " threw " + Check.show(ex.getMessage()));
                        return;
                    }
                    try {
                        fs.getFileStatus(own);
                        Check.fail("thread " + id + ": no exception for " + own);
                        return;
                    } catch (Exception ex) {
                        if (!expected.equals(ex.getMessage())) {
                            Check.equal(expected, ex.getMessage(), "thread " + id + " round " + i + " exception text");
                            return;
                        }
                    }
                }
                Check.isTrue(true, "thread " + id + " finished");
            });
            threads[t].start();
        }
        start.countDown();
        for (Thread thread : threads) thread.join();
        Check.done("ThreadsTest");
    }
}
