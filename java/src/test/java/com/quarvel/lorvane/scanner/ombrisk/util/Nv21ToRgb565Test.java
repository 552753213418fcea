package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternBytes;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.rejectVoid;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class Nv21ToRgb565Test {
    private static final String M = "convertYUV420SPToRGB565";
    // The colours of Nv21ToArgb8888Test's six blocks in RGB565.
    private static final int[] RGB565 = {0x0000, 0x0000, 0xFFFF, 0xFFFF, 0x8410, 0xF800};

    private static int pixel(byte[] output, int n) {
        return Frames.u8(output[2 * n]) | Frames.u8(output[2 * n + 1]) << 8;
    }

    @Test
    void knownColoursLowByteFirst() {
        byte[] frame = Frames.nv21Blocks(12, 2, Nv21ToArgb8888Test.LUMA, Nv21ToArgb8888Test.V, Nv21ToArgb8888Test.U);
        byte[] before = frame.clone();
        byte[] output = patternBytes(48);
        NativeLog.run(() -> ImageUtils.convertYUV420SPToRGB565(frame, output, 12, 2)).assertNoRecords();
        for (int i = 0; i < 24; i++) assertEquals(RGB565[(i % 12) / 2], pixel(output, i), "pixel " + i);
        assertArrayEquals(before, frame, "input changed");
    }

    @Test
    void irregularFrameMatchesTheColourStep() {
        int width = 6;
        int height = 4;
        byte[] frame = Frames.noise(width * height * 3 / 2, 5);
        byte[] output = patternBytes(2 * width * height + 3);
        byte[] tail = {output[48], output[49], output[50]};
        NativeLog.run(() -> ImageUtils.convertYUV420SPToRGB565(frame, output, width, height)).assertNoRecords();
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int c = width * height + (y / 2) * width + (x & ~1);
                int expected =
                        Yuv.rgb565(Frames.u8(frame[y * width + x]), Frames.u8(frame[c]), Frames.u8(frame[c + 1]));
                assertEquals(expected, pixel(output, y * width + x), "pixel (" + x + ", " + y + ")");
            }
        }
        assertArrayEquals(tail, new byte[] {output[48], output[49], output[50]}, "bytes past the image");
    }

    @TestFactory
    List<DynamicTest> badInput() {
        byte[] frame = patternBytes(24);
        byte[] output = patternBytes(32);
        byte[] shortFrame = patternBytes(23);
        byte[] shortOutput = patternBytes(31);
        return BadInput.tests(
                rejectVoid("null input", () -> ImageUtils.convertYUV420SPToRGB565(null, output, 4, 4),
                        error(M, "null"), output),
                rejectVoid("null output", () -> ImageUtils.convertYUV420SPToRGB565(frame, null, 4, 4),
                        error(M, "null"), frame),
                rejectVoid("negative width", () -> ImageUtils.convertYUV420SPToRGB565(frame, output, -4, 4),
                        error(M, "negative"), frame, output),
                rejectVoid("negative height", () -> ImageUtils.convertYUV420SPToRGB565(frame, output, 4, -2),
                        error(M, "negative"), frame, output),
                rejectVoid("odd height", () -> ImageUtils.convertYUV420SPToRGB565(frame, output, 4, 3),
                        error(M, "odd"), frame, output),
                rejectVoid("short input", () -> ImageUtils.convertYUV420SPToRGB565(shortFrame, output, 4, 4),
                        error(M, "short"), shortFrame, output),
                rejectVoid("short output", () -> ImageUtils.convertYUV420SPToRGB565(frame, shortOutput, 4, 4),
                        error(M, "short"), frame, shortOutput));
    }
}
