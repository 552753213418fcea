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

class DownsampleTest {
    private static final String M = "downsampleImageNative";
    private static final String NULL_WARNING =
            exact("W", "imageutils-jni\\.cc", "Received null arrays, hopefully this is a test!");

    private static void downsample(int width, int height, byte[] input, int factor, byte[] output) {
        NativeLog.run(() -> ImageUtils.downsampleImageNative(width, height, input, factor, output)).assertNoRecords();
    }

    /**
     * Truncated block means; a partial block at the right or bottom edge
     * averages the pixels of it that lie inside the image.
     */
    private static byte[] blockMeans(byte[] input, int width, int height, int f) {
        int outWidth = (width + f - 1) / f;
        int outHeight = (height + f - 1) / f;
        byte[] out = new byte[outWidth * outHeight];
        for (int oy = 0; oy < outHeight; oy++) {
            for (int ox = 0; ox < outWidth; ox++) {
                int rows = Math.min(f, height - oy * f);
                int columns = Math.min(f, width - ox * f);
                int sum = 0;
                for (int j = 0; j < rows; j++) {
                    for (int i = 0; i < columns; i++) sum += Frames.u8(input[(oy * f + j) * width + ox * f + i]);
                }
                out[oy * outWidth + ox] = (byte) (sum / (rows * columns));
            }
        }
        return out;
    }

    @Test
    void knownBlocks() {
        byte[] output = patternBytes(2);
        downsample(4, 2, Frames.bytes(0, 1, 2, 3, 4, 5, 6, 7), 2, output);
        assertArrayEquals(Frames.bytes(2, 4), output, "10 / 4 and 18 / 4");

        // A 4 x 4 block summing to 4079 truncates to 254.
        byte[] block = new byte[16];
        Arrays.fill(block, (byte) 255);
        block[5] = (byte) 254;
        byte[] one = patternBytes(1);
        downsample(4, 4, block, 4, one);
        assertArrayEquals(Frames.bytes(254), one);
    }

    @Test
    void blockMeansForEachFactorAndWidth() {
        // Factor 4 widths cover one strip (32), strips that overlap (48) and
        // widths without a vector path (16, 20, and 12 rows); the last four
        // have partial blocks, 62 x 13 beside the vector path.
        int[][] cases = {
            {5, 3, 1}, {8, 6, 2}, {9, 6, 3}, {32, 16, 4}, {48, 16, 4}, {96, 8, 4}, {16, 16, 4}, {32, 12, 4},
            {20, 16, 4}, {40, 24, 8}, {5, 3, 2}, {7, 7, 3}, {62, 13, 4}, {3, 2, 5},
        };
        for (int[] c : cases) {
            int width = c[0];
            int height = c[1];
            int f = c[2];
            byte[] input = Frames.noise(width * height, width * 31 + height);
            byte[] before = input.clone();
            byte[] expected = blockMeans(input, width, height, f);
            // Bytes past the output image keep their values.
            byte[] output = patternBytes(expected.length + 5);
            byte[] tail = Arrays.copyOfRange(output, expected.length, output.length);
            downsample(width, height, input, f, output);
            String name = width + "x" + height + " by " + f;
            assertArrayEquals(expected, Arrays.copyOf(output, expected.length), name);
            assertArrayEquals(tail, Arrays.copyOfRange(output, expected.length, output.length), name + " tail");
            assertArrayEquals(before, input, name + ": input changed");
        }
    }

    @TestFactory
    List<DynamicTest> badInput() {
        byte[] input = patternBytes(16);
        byte[] output = patternBytes(4);
        byte[] shortInput = patternBytes(15);
        byte[] shortOutput = patternBytes(3);
        return BadInput.tests(
                rejectVoid("null input", () -> ImageUtils.downsampleImageNative(4, 4, null, 2, output), NULL_WARNING,
                        output),
                rejectVoid("null output", () -> ImageUtils.downsampleImageNative(4, 4, input, 2, null), NULL_WARNING,
                        input),
                rejectVoid("negative width", () -> ImageUtils.downsampleImageNative(-4, 4, input, 2, output),
                        error(M, "negative"), input, output),
                rejectVoid("negative height", () -> ImageUtils.downsampleImageNative(4, -4, input, 2, output),
                        error(M, "negative"), input, output),
                rejectVoid("factor 0", () -> ImageUtils.downsampleImageNative(4, 4, input, 0, output),
                        error(M, "factor"), input, output),
                rejectVoid("negative factor", () -> ImageUtils.downsampleImageNative(4, 4, input, -2, output),
                        error(M, "factor"), input, output),
                rejectVoid("short input", () -> ImageUtils.downsampleImageNative(4, 4, shortInput, 2, output),
                        error(M, "short"), shortInput, output),
                rejectVoid("short output", () -> ImageUtils.downsampleImageNative(4, 4, input, 2, shortOutput),
                        error(M, "short"), input, shortOutput));
    }
}
