package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternBytes;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternInts;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.reject;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertSame;

import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class SignatureTest {
    private static final String M = "computeSignatureNative";

    private static int[] signature(byte[] data, int width, int height, int[] reuse) {
        NativeLog.Captured<int[]> captured =
                NativeLog.capture(() -> ImageUtils.computeSignatureNative(data, width, height, reuse));
        captured.assertNoRecords();
        return captured.result;
    }

    /** The distribution call first, as callers must; then the signature. */
    private static int[] signatureOf(byte[] data, int width, int height) {
        BucketDistributionTest.distribution(data, width, height);
        return signature(data, width, height, null);
    }

    @Test
    void constantFrame() {
        byte[] data = new byte[640 * 480];
        Arrays.fill(data, (byte) 100);
        int[] expected = new int[33];
        expected[16 + (100 >> 4)] = 478 * 478;
        expected[32] = 478 * 478;
        assertArrayEquals(expected, signatureOf(data, 640, 480));
    }

    @Test
    void flatAndEdgePixelsOfTheCrop() {
        int[][] sizes = {{23, 17}, {3, 3}, {490, 485}, {2, 9}};
        for (int[] size : sizes) {
            byte[] data = SceneModel.patches(size[0], size[1], size[1]);
            assertArrayEquals(SceneModel.signature(data, size[0], size[1]), signatureOf(data, size[0], size[1]),
                    size[0] + "x" + size[1]);
        }
    }

    @Test
    void onlyTheFourEdgeNeighboursDecideFlatness() {
        // 3 x 3 crops: the centre's level 5 against neighbours of other levels.
        Object[][] cases = {
            {"all alike", Frames.bytes(80, 80, 80, 80, 80, 80, 80, 80, 80), 16 + 5},
            {"diagonals differ", Frames.bytes(0, 80, 255, 80, 95, 80, 255, 80, 0), 16 + 5},
            {"lower differs", Frames.bytes(80, 80, 80, 80, 80, 80, 80, 96, 80), 5},
            {"left differs", Frames.bytes(80, 80, 80, 79, 80, 80, 80, 80, 80), 5},
        };
        for (Object[] c : cases) {
            int[] expected = new int[33];
            expected[(int) c[2]] = 1;
            expected[32] = 1;
            assertArrayEquals(expected, signatureOf((byte[]) c[1], 3, 3), (String) c[0]);
        }
    }

    @Test
    void describesTheLastDistributionNotTheDataPassed() {
        byte[] first = SceneModel.patches(40, 30, 1);
        int[] expected = signatureOf(first, 40, 30);
        assertArrayEquals(expected, signature(SceneModel.patches(40, 30, 2), 40, 30, null));
    }

    @Test
    void reusesAnArrayOfTheRightLengthOnly() {
        byte[] data = SceneModel.patches(12, 10, 4);
        int[] expected = SceneModel.signature(data, 12, 10);
        BucketDistributionTest.distribution(data, 12, 10);

        int[] reuse = patternInts(33);
        assertSame(reuse, signature(data, 12, 10, reuse));
        assertArrayEquals(expected, reuse);

        int[] wrongLength = patternInts(32);
        int[] before = wrongLength.clone();
        int[] fresh = signature(data, 12, 10, wrongLength);
        assertNotSame(wrongLength, fresh);
        assertArrayEquals(expected, fresh);
        assertArrayEquals(before, wrongLength, "an array of another length is left alone");

        int[] fromNull = signature(data, 12, 10, null);
        assertArrayEquals(expected, fromNull);
        assertNotSame(fromNull, signature(data, 12, 10, null), "each call without reuse gives a new array");
    }

    @TestFactory
    List<DynamicTest> badInput() {
        byte[] data = patternBytes(16);
        int[] reuse = patternInts(33);
        return BadInput.tests(
                reject("null data", () -> ImageUtils.computeSignatureNative(null, 4, 4, reuse), null,
                        error(M, "null"), reuse),
                reject("negative width", () -> ImageUtils.computeSignatureNative(data, -4, 4, reuse), null,
                        error(M, "negative"), data, reuse),
                reject("negative height", () -> ImageUtils.computeSignatureNative(data, 4, -4, reuse), null,
                        error(M, "negative"), data, reuse));
    }

    /** Sizes with more pixels than an int counts, 65536 x 65538 wrapping to a small product in 32 bits. */
    @TestFactory
    List<DynamicTest> sizesPastTheLargestPixelCount() {
        byte[] data = patternBytes(16);
        int[] reuse = patternInts(33);
        int[][] sizes = {{65536, 65537}, {46341, 46341}, {2, 1073741824}, {2147483647, 2}, {65536, 65538}};
        BadInput.Case[] cases = new BadInput.Case[sizes.length];
        for (int i = 0; i < sizes.length; i++) {
            int width = sizes[i][0], height = sizes[i][1];
            cases[i] = reject(width + " x " + height,
                    () -> ImageUtils.computeSignatureNative(data, width, height, reuse), null,
                    error(M, "size too large, width " + width + ", height " + height), data, reuse);
        }
        return BadInput.tests(cases);
    }
}
