package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternBytes;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.exact;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.rejectVoid;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class EdgeBitmapTest {
    private static final String M = "computeEdgeBitmap";
    private static final String FILE = "interstitial-jni\\.cc";

    private static byte[] edges(int width, int height, byte[] input, byte[] output) {
        byte[] before = input.clone();
        NativeLog.run(() -> ImageUtils.computeEdgeBitmap(width, height, input, output)).assertNoRecords();
        assertArrayEquals(before, input, "input changed");
        return output;
    }

    @Test
    void interiorIsScaledAndTheBorderKept() {
        byte[] input = Frames.bytes(0, 20, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0);
        byte[] output = patternBytes(15);
        byte[] expected = output.clone();
        // e = 10, 5 and 100 before scaling by 1020 / 100.
        expected[6] = (byte) 102;
        expected[7] = (byte) 51;
        expected[8] = (byte) 255;
        assertArrayEquals(expected, edges(5, 3, input, output));
    }

    @Test
    void smallCases() {
        byte[] rightColumn = Frames.bytes(0, 0, 100, 0, 0, 100, 0, 0, 100);
        byte[] expected = patternBytes(9);
        expected[4] = (byte) 255;
        assertArrayEquals(expected, edges(3, 3, rightColumn, patternBytes(9)), "right column of 100");

        byte[] constant = new byte[36];
        Arrays.fill(constant, (byte) 77);
        byte[] flat = patternBytes(36);
        for (int y = 1; y < 5; y++) Arrays.fill(flat, y * 6 + 1, y * 6 + 5, (byte) 0);
        assertArrayEquals(flat, edges(6, 6, constant, patternBytes(36)), "constant");

        // Too small for an interior: nothing changes and nothing is logged.
        int[][] sizes = {{1, 5}, {2, 7}, {6, 2}, {9, 1}, {0, 0}};
        for (int[] size : sizes) {
            int n = size[0] * size[1];
            assertArrayEquals(patternBytes(n), edges(size[0], size[1], Frames.noise(n, n), patternBytes(n)),
                    size[0] + "x" + size[1]);
        }
    }

    @Test
    void anIrregularImageIsStretchedToItsStrongestEdge() {
        int width = 7;
        int height = 5;
        byte[] input = Frames.noise(width * height, 9);
        int[] e = new int[width * height];
        int max = 0;
        for (int y = 1; y < height - 1; y++) {
            for (int x = 1; x < width - 1; x++) {
                int t = (y - 1) * width;
                int m = y * width;
                int b = (y + 1) * width;
                int gx = (p(input, t + x + 1) + 2 * p(input, m + x + 1) + p(input, b + x + 1))
                        - (p(input, t + x - 1) + 2 * p(input, m + x - 1) + p(input, b + x - 1));
                int gy = (p(input, b + x - 1) + 2 * p(input, b + x) + p(input, b + x + 1))
                        - (p(input, t + x - 1) + 2 * p(input, t + x) + p(input, t + x + 1));
                e[m + x] = Math.max(Math.abs(gx), Math.abs(gy)) >> 2;
                max = Math.max(max, e[m + x]);
            }
        }
        byte[] output = patternBytes(width * height);
        byte[] expected = output.clone();
        for (int y = 1; y < height - 1; y++) {
            for (int x = 1; x < width - 1; x++) {
                expected[y * width + x] = (byte) Math.min(255, e[y * width + x] * 1020 / max);
            }
        }
        assertArrayEquals(expected, edges(width, height, input, output));
    }

    private static int p(byte[] data, int i) {
        return Frames.u8(data[i]);
    }

    @TestFactory
    List<DynamicTest> badInput() {
        byte[] input = patternBytes(16);
        byte[] output = patternBytes(16);
        byte[] output15 = patternBytes(15);
        byte[] empty = new byte[0];
        byte[] shortInput = patternBytes(15);
        byte[] one = patternBytes(1);
        return BadInput.tests(
                rejectVoid("output not width * height",
                        () -> ImageUtils.computeEdgeBitmap(4, 4, input, output15),
                        exact("E", FILE, "jni: output array size not correct, received 15, wanted 16"), input,
                        output15),
                rejectVoid("zero width", () -> ImageUtils.computeEdgeBitmap(0, 5, input, empty),
                        exact("E", FILE, "jni: width or height too small"), input),
                rejectVoid("null output", () -> ImageUtils.computeEdgeBitmap(4, 4, input, null), error(M, "null"),
                        input),
                rejectVoid("null input", () -> ImageUtils.computeEdgeBitmap(4, 4, null, output), error(M, "null"),
                        output),
                rejectVoid("short input", () -> ImageUtils.computeEdgeBitmap(4, 4, shortInput, output),
                        error(M, "short"), shortInput, output),
                // -1 x -1 passes both checks above (product 1); the sizes are still bad.
                rejectVoid("negative sizes", () -> ImageUtils.computeEdgeBitmap(-1, -1, one, one),
                        error(M, "negative"), one));
    }
}
