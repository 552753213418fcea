package com.quarvel.lorvane.scanner.ombrisk.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/**
 * Threads of the JVM calling at once: blur verdicts each take a workspace of
 * their own, the distribution and signature pair is serialised inside the
 * library, the others share nothing, so every result equals the one computed
 * alone.
 */
class ConcurrencyTest {
    private static final int THREADS = 4;
    private static final int ROUNDS = 15;

    @Test
    void concurrentCallsGiveTheSequentialResults() throws Exception {
        byte[][] frames = new byte[THREADS][];
        boolean[] blurred = new boolean[THREADS];
        int[][] counts = new int[THREADS][];
        float[][] stats = new float[THREADS][];
        int[][] argb = new int[THREADS][];
        for (int t = 0; t < THREADS; t++) {
            // Sharp stripes for even threads, noise-free flat frames for odd ones;
            // the luma differs per thread so every result is its own.
            byte[] frame = new byte[256 * 256 * 3 / 2];
            for (int i = 0; i < 256 * 256; i++) {
                frame[i] = (byte) (t % 2 == 0 ? ((i % 256) % 128 >= 65 ? 200 + t : t) : 40 + 30 * t);
            }
            System.arraycopy(Frames.noise(256 * 128, t), 0, frame, 256 * 256, 256 * 128);
            frames[t] = frame;
            blurred[t] = ImageUtils.isBlurredNative(frame, 256, 256);
            counts[t] = ImageUtils.getBucketDistributionNative(frame, 256, 256);
            stats[t] = ImageUtils.computeImageStatisticsNative(256, 256, frame);
            argb[t] = new int[256 * 256];
            ImageUtils.convertYUV420SPToARGB8888(frame, argb[t], 256, 256, false);
            assertEquals(t % 2 != 0, blurred[t], "thread " + t + " frame");
        }

        NativeLog.Captured<Void> captured = NativeLog.run(() -> {
            ExecutorService pool = Executors.newFixedThreadPool(THREADS);
            try {
                List<Future<Void>> futures = new ArrayList<>();
                for (int t = 0; t < THREADS; t++) {
                    final int me = t;
                    Callable<Void> work = () -> {
                        int[] pixels = new int[256 * 256];
                        for (int round = 0; round < ROUNDS; round++) {
                            assertEquals(blurred[me], ImageUtils.isBlurredNative(frames[me], 256, 256));
                            assertArrayEquals(counts[me], ImageUtils.getBucketDistributionNative(frames[me], 256, 256));
                            assertArrayEquals(stats[me], ImageUtils.computeImageStatisticsNative(256, 256, frames[me]));
                            ImageUtils.convertYUV420SPToARGB8888(frames[me], pixels, 256, 256, false);
                            assertArrayEquals(argb[me], pixels);
                        }
                        return null;
                    };
                    futures.add(pool.submit(work));
                }
                for (Future<Void> future : futures) future.get(10, TimeUnit.MINUTES);
            } catch (Exception e) {
                throw new AssertionError("a thread failed", e);
            } finally {
                pool.shutdownNow();
            }
        });
        captured.assertNoRecords();
    }
}
