package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.reject;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.Arrays;
import java.util.List;
import java.util.function.IntBinaryOperator;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class BlurTest {
    private static final String M = "isBlurredNative";

    /** A frame with {@code inside} in the central 256 x 256 window and noise around it. */
    private static byte[] frame(int width, int height, IntBinaryOperator inside) {
        byte[] data = Frames.noise(width * height, width + height);
        int x0 = width >= 256 ? (width - 256) >> 1 : 0;
        int y0 = height >= 256 ? (height - 256) >> 1 : 0;
        for (int y = y0; y < Math.min(height, y0 + 256); y++) {
            for (int x = x0; x < Math.min(width, x0 + 256); x++) {
                data[y * width + x] = (byte) inside.applyAsInt(x - x0, y - y0);
            }
        }
        return data;
    }

    // Sharp steps inside every quadrant, away from the block grid.
    private static final IntBinaryOperator STRIPES = (x, y) -> (x % 128) >= 65 ? 255 : 0;
    // The same steps on the block grid: no detail coefficient at all.
    private static final IntBinaryOperator ALIGNED = (x, y) -> (x % 128) >= 64 ? 255 : 0;
    private static final IntBinaryOperator CHECKERBOARD = (x, y) -> ((x + y) & 1) * 255;
    private static final IntBinaryOperator FLAT = (x, y) -> 128;

    private static boolean blurred(byte[] data, int width, int height) {
        NativeLog.Captured<Boolean> captured = NativeLog.capture(() -> ImageUtils.isBlurredNative(data, width, height));
        captured.assertNoRecords();
        return captured.result;
    }

    @Test
    void verdicts() {
        Object[][] cases = {
            {"stripes", 256, 256, STRIPES, false},
            {"steps on the block grid", 256, 256, ALIGNED, true},
            {"pixel checkerboard", 256, 256, CHECKERBOARD, true},
            {"flat", 256, 256, FLAT, true},
            // Only the central window is read: the noise around it does not count.
            {"stripes in a 640 x 480 frame", 640, 480, STRIPES, false},
            {"flat centre of a 640 x 480 frame", 640, 480, FLAT, true},
            {"stripes, odd margins", 259, 261, STRIPES, false},
            {"35 pixels wide", 35, 300, CHECKERBOARD, true},
        };
        for (Object[] c : cases) {
            int width = (int) c[1];
            int height = (int) c[2];
            byte[] data = frame(width, height, (IntBinaryOperator) c[3]);
            byte[] before = data.clone();
            assertEquals(c[4], blurred(data, width, height), (String) c[0]);
            assertArrayEquals(before, data, c[0] + ": frame changed");
        }
    }

    @Test
    void anNv21FrameIsJudgedOnItsLuma() {
        byte[] luma = frame(256, 256, STRIPES);
        byte[] nv21 = Arrays.copyOf(luma, 256 * 256 * 3 / 2);
        System.arraycopy(Frames.noise(256 * 128, 3), 0, nv21, 256 * 256, 256 * 128);
        assertEquals(false, blurred(nv21, 256, 256));
    }

    @TestFactory
    List<DynamicTest> badInput() {
        // Flat frames, which would be judged blurred: false shows the call was rejected.
        byte[] flat = frame(64, 64, FLAT);
        byte[] shortFlat = Arrays.copyOf(flat, 64 * 64 - 1);
        return BadInput.tests(
                reject("null data", () -> ImageUtils.isBlurredNative(null, 64, 64), false, error(M, "null")),
                reject("negative width", () -> ImageUtils.isBlurredNative(flat, -64, 64), false,
                        error(M, "negative"), flat),
                reject("negative height", () -> ImageUtils.isBlurredNative(flat, 64, -1), false,
                        error(M, "negative"), flat),
                reject("short data", () -> ImageUtils.isBlurredNative(shortFlat, 64, 64), false, error(M, "short"),
                        shortFlat));
    }
}
