package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternBytes;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.reject;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;

import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class BucketDistributionTest {
    private static final String M = "getBucketDistributionNative";

    static int[] distribution(byte[] data, int width, int height) {
        NativeLog.Captured<int[]> captured =
                NativeLog.capture(() -> ImageUtils.getBucketDistributionNative(data, width, height));
        captured.assertNoRecords();
        return captured.result;
    }

    @Test
    void countsTheCentralCrop() {
        int[][] sizes = {
            {320, 240}, {640, 480}, {1280, 720}, {490, 485}, {481, 3}, {483, 5}, {13, 7}, {1, 1},
        };
        for (int[] size : sizes) {
            byte[] data = Frames.noise(size[0] * size[1], size[0]);
            byte[] before = data.clone();
            int[] counts = distribution(data, size[0], size[1]);
            String name = size[0] + "x" + size[1];
            assertArrayEquals(SceneModel.histogram(data, size[0], size[1]), counts, name);
            int cropPixels = SceneModel.cropSize(size[0]) * SceneModel.cropSize(size[1]);
            assertEquals(cropPixels, Arrays.stream(counts).sum(), name);
            assertArrayEquals(before, data, name + ": frame changed");
        }
    }

    @Test
    void bytesOutsideTheCropDoNotCount() {
        // 483 x 482: columns 1 to 480 and rows 1 to 480 are the crop.
        byte[] data = new byte[483 * 482];
        Arrays.fill(data, (byte) 255);
        for (int y = 1; y <= 480; y++) Arrays.fill(data, y * 483 + 1, y * 483 + 481, (byte) 16);
        int[] expected = new int[16];
        expected[1] = 480 * 480;
        assertArrayEquals(expected, distribution(data, 483, 482));
    }

    @Test
    void bucketEdgesAndAFreshArrayEachCall() {
        byte[] data = Frames.bytes(15, 16, 255, 0xC8, 31, 32);
        int[] first = distribution(data, 3, 2);
        int[] expected = new int[16];
        expected[0] = 1;   // 15
        expected[1] = 2;   // 16, 31
        expected[2] = 1;   // 32
        expected[12] = 1;  // 0xC8 = 200
        expected[15] = 1;  // 255
        assertArrayEquals(expected, first);
        int[] second = distribution(data, 3, 2);
        assertNotSame(first, second);
        assertArrayEquals(expected, second);
    }

    @TestFactory
    List<DynamicTest> badInput() {
        byte[] data = patternBytes(16);
        byte[] shortData = patternBytes(15);
        return BadInput.tests(
                reject("null data", () -> ImageUtils.getBucketDistributionNative(null, 4, 4), null, error(M, "null")),
                reject("negative width", () -> ImageUtils.getBucketDistributionNative(data, -4, 4), null,
                        error(M, "negative"), data),
                reject("negative height", () -> ImageUtils.getBucketDistributionNative(data, 4, -4), null,
                        error(M, "negative"), data),
                reject("short data", () -> ImageUtils.getBucketDistributionNative(shortData, 4, 4), null,
                        error(M, "short"), shortData));
    }
}
