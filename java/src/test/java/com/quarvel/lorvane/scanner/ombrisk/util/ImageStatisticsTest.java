package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternBytes;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.reject;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class ImageStatisticsTest {
    private static final String M = "computeImageStatisticsNative";
    private static final float NAN = Float.NaN;

    private static float[] stats(int width, int height, byte[] data) {
        NativeLog.Captured<float[]> captured =
                NativeLog.capture(() -> ImageUtils.computeImageStatisticsNative(width, height, data));
        captured.assertNoRecords();
        return captured.result;
    }

    private static byte[] frame(int... values) {
        byte[] data = new byte[values.length];
        for (int i = 0; i < values.length; i++) data[i] = (byte) values[i];
        return data;
    }

    @Test
    void smallFrames() {
        Object[][] cases = {
            // width, height, pixels, intensity min/mean/max/deviation, gradient min/mean/max/deviation
            {2, 2, frame(10, 20, 30, 60), new float[] {10, 30, 60, 18.708286f, 70, 70, 70, 0}},
            {3, 2, frame(10, 20, 40, 30, 60, 0), new float[] {0, 26.666666f, 60, 19.720266f, 70, 85, 100, 15}},
            // The gradient minimum is the true one, 510, not capped at 255.
            {2, 2, frame(0, 255, 255, 0), new float[] {0, 127.5f, 255, 127.5f, 510, 510, 510, 0}},
            {1, 1, frame(77), new float[] {77, 77, 77, 0, 510, NAN, 0, NAN}},
            {1, 1, frame(0xC8), new float[] {200, 200, 200, 0, 510, NAN, 0, NAN}},
            // Bytes past width * height are not read.
            {2, 2, frame(10, 20, 30, 60, 255, 0, 255), new float[] {10, 30, 60, 18.708286f, 70, 70, 70, 0}},
        };
        for (Object[] c : cases) {
            byte[] data = (byte[]) c[2];
            byte[] before = data.clone();
            assertArrayEquals((float[]) c[3], stats((int) c[0], (int) c[1], data),
                    c[0] + "x" + c[1] + " " + Arrays.toString(data));
            assertArrayEquals(before, data, "input changed");
        }
    }

    @Test
    void constantFramesRoundLikeTheReference() {
        // Sums beyond 2^24 round when turned into floats; the deviation of
        // value 17 would be NaN without the clamp at 0.
        Object[][] cases = {
            {640, 480, 200, new float[] {200, 200, 200, 0, 0, 0, 0, 0}},
            {1001, 999, 17, new float[] {17, 17.000002f, 17, 0, 0, 0, 0, 0}},
            {1001, 999, 19, new float[] {19, 18.999998f, 19, 0.008000004f, 0, 0, 0, 0}},
        };
        for (Object[] c : cases) {
            int width = (int) c[0];
            int height = (int) c[1];
            byte[] data = new byte[width * height];
            Arrays.fill(data, (byte) (int) c[2]);
            assertArrayEquals((float[]) c[3], stats(width, height, data), width + "x" + height + " of " + c[2]);
        }
    }

    @TestFactory
    List<DynamicTest> badInput() {
        byte[] four = patternBytes(4);
        byte[] eight = patternBytes(8);
        byte[] sixteen = patternBytes(16);
        return BadInput.tests(
                reject("null data", () -> ImageUtils.computeImageStatisticsNative(2, 2, null), null,
                        error(M, "null")),
                reject("negative width", () -> ImageUtils.computeImageStatisticsNative(-2, 2, four), null,
                        error(M, "negative"), four),
                reject("negative height", () -> ImageUtils.computeImageStatisticsNative(2, -1, four), null,
                        error(M, "negative"), four),
                reject("both negative, positive product", () -> ImageUtils.computeImageStatisticsNative(-2, -2, four),
                        null, error(M, "negative"), four),
                reject("short data", () -> ImageUtils.computeImageStatisticsNative(3, 3, eight), null,
                        error(M, "short"), eight),
                reject("size product beyond 32 bits",
                        () -> ImageUtils.computeImageStatisticsNative(65536, 65536, sixteen),
                        null, error(M, "short"), sixteen));
    }
}
