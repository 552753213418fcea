package com.quarvel.lorvane.scanner.ombrisk.util;

import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import java.util.Random;

/**
 * What repacking camera planes costs beside the conversion call an app makes
 * on the same frame (NV21 to ARGB8888 through JNI), both timed in the same
 * run on the same JVM. No harness: each case is warmed up, then timed in
 * batches of at least 50 ms, the cases in a new random order each
 * repetition so a slow stretch of a shared machine does not fall on one
 * case; the table shows medians and the ratio of the medians.
 *
 * <pre>java/scripts/bench-repack.sh [REPETITIONS]</pre>
 */
public final class RepackBench {
    private static volatile int sink;

    private RepackBench() {
    }

    interface Call {
        void run();
    }

    static final class Case {
        final Call call;
        final List<Double> nanos = new ArrayList<>();

        Case(Call call) {
            this.call = call;
        }

        double median() {
            List<Double> sorted = new ArrayList<>(nanos);
            Collections.sort(sorted);
            int n = sorted.size();
            return n % 2 == 1 ? sorted.get(n / 2) : (sorted.get(n / 2 - 1) + sorted.get(n / 2)) / 2;
        }
    }

    /** Camera planes of one frame in one layout, over the bytes of {@code nv21}. */
    static ByteBuffer[] planes(byte[] nv21, int width, int height, String layout, int stride) {
        if (layout.equals("nv21")) return Frames.cameraPlanes(nv21, width, height, stride);
        if (!layout.equals("planar") && !layout.equals("separate-2")) throw new IllegalArgumentException(layout);
        int rows = height / 2;
        int pairs = width / 2;
        ByteBuffer y = ByteBuffer.allocateDirect((height - 1) * stride + width);
        for (int row = 0; row < height; row++) {
            y.position(row * stride);
            y.put(nv21, row * width, width);
        }
        y.clear();
        int step = layout.equals("planar") ? 1 : 2;
        int uvStride = layout.equals("planar") ? stride / 2 : stride;
        ByteBuffer u = ByteBuffer.allocateDirect((rows - 1) * uvStride + (pairs - 1) * step + 1);
        ByteBuffer v = ByteBuffer.allocateDirect(u.capacity());
        for (int row = 0; row < rows; row++) {
            for (int i = 0; i < pairs; i++) {
                v.put(row * uvStride + i * step, nv21[width * height + row * width + 2 * i]);
                u.put(row * uvStride + i * step, nv21[width * height + row * width + 2 * i + 1]);
            }
        }
        return new ByteBuffer[] {y.asReadOnlyBuffer(), u.asReadOnlyBuffer(), v.asReadOnlyBuffer()};
    }

    static void time(Case c) {
        long batch = 1;
        while (true) {
            long start = System.nanoTime();
            for (long i = 0; i < batch; i++) c.call.run();
            long elapsed = System.nanoTime() - start;
            if (elapsed >= 50_000_000L) {
                c.nanos.add((double) elapsed / batch);
                return;
            }
            batch *= 2;
        }
    }

    /** One line of the table: a repack case beside the conversion of the same frame. */
    static final class Row {
        final String size;
        final int stride;
        final String layout;
        final Case repack;
        final Case convert;

        Row(String size, int stride, String layout, Case repack, Case convert) {
            this.size = size;
            this.stride = stride;
            this.layout = layout;
            this.repack = repack;
            this.convert = convert;
        }
    }

    public static void main(String[] args) {
        int repetitions = args.length > 0 ? Integer.parseInt(args[0]) : 10;
        int[][] sizes = {{640, 480}, {1280, 720}, {1920, 1080}};
        // Rows padded to a multiple of 256 bytes, as camera buffers often are (1280 needs none).
        List<Case> cases = new ArrayList<>();
        List<Row> rows = new ArrayList<>();
        for (int[] size : sizes) {
            int w = size[0];
            int h = size[1];
            int stride = (w + 255) / 256 * 256;
            byte[] frame = Frames.noise(w * h * 3 / 2, w);
            int[] argb = new int[w * h];
            String dims = w + "x" + h;
            Case convert = new Case(() -> {
                ImageUtils.convertYUV420SPToARGB8888(frame, argb, w, h, false);
                sink += argb[w];
            });
            cases.add(convert);
            String[][] layouts = {
                {"nv21", "interleaved V,U, pixel stride 2 (V, U views one byte apart)"},
                {"separate-2", "pixel stride 2, planes of their own"},
                {"planar", "planar, pixel stride 1"},
            };
            for (String[] layout : layouts) {
                ByteBuffer[] p = planes(frame, w, h, layout[0], stride);
                int uvStride = layout[0].equals("planar") ? stride / 2 : stride;
                int pixelStride = layout[0].equals("planar") ? 1 : 2;
                byte[] out = new byte[w * h * 3 / 2];
                Nv21Repacker.repack(w, h, p[0], stride, p[1], p[2], uvStride, pixelStride, out);
                if (!Arrays.equals(frame, out)) throw new AssertionError(layout[0] + " " + dims + " repacks wrongly");
                Case repack = new Case(() -> {
                    Nv21Repacker.repack(w, h, p[0], stride, p[1], p[2], uvStride, pixelStride, out);
                    sink += out[w];
                });
                cases.add(repack);
                rows.add(new Row(dims, stride, layout[1], repack, convert));
            }
        }

        // Warm-up: every case until the compiler has settled.
        for (Case c : cases) {
            time(c);
            time(c);
            c.nanos.clear();
        }
        Random order = new Random(1);
        for (int r = 0; r < repetitions; r++) {
            List<Case> shuffled = new ArrayList<>(cases);
            Collections.shuffle(shuffled, order);
            for (Case c : shuffled) time(c);
        }

        System.out.printf(Locale.ROOT, "%s, %d repetitions, medians%n%n", System.getProperty("java.vm.name") + " "
                + System.getProperty("java.version") + " on " + System.getProperty("os.arch"), repetitions);
        System.out.println("| size | luma row stride | layout | repack | NV21 to ARGB8888 | repack/convert |");
        System.out.println("|---|---:|---|---:|---:|---:|");
        for (Row row : rows) {
            System.out.printf(Locale.ROOT, "| %s | %d | %s | %.1f µs | %.1f µs | %.2f |%n", row.size, row.stride,
                    row.layout, row.repack.median() / 1000, row.convert.median() / 1000,
                    row.repack.median() / row.convert.median());
        }
        if (sink == 42) System.out.println();
    }
}
