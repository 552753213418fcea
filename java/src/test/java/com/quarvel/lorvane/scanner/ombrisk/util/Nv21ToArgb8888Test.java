package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternBytes;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternInts;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.rejectVoid;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class Nv21ToArgb8888Test {
    private static final String M = "convertYUV420SPToARGB8888";

    // Six 2 x 2 blocks side by side: luma, V, U and the colour each gives.
    static final int[] LUMA = {16, 10, 235, 255, 128, 81};
    static final int[] V = {128, 128, 128, 128, 128, 240};
    static final int[] U = {128, 128, 128, 128, 128, 90};
    private static final int[] ARGB = {0xFF000000, 0xFF000000, 0xFFFEFEFE, 0xFFFFFFFF, 0xFF828282, 0xFFFE0000};

    static void convert(byte[] frame, int[] output, int width, int height, boolean halfSize) {
        NativeLog.run(() -> ImageUtils.convertYUV420SPToARGB8888(frame, output, width, height, halfSize))
                .assertNoRecords();
    }

    @Test
    void knownColoursAtFullSize() {
        byte[] frame = Frames.nv21Blocks(12, 2, LUMA, V, U);
        byte[] before = frame.clone();
        int[] output = patternInts(24);
        convert(frame, output, 12, 2, false);
        for (int i = 0; i < 24; i++) assertEquals(ARGB[(i % 12) / 2], output[i], "pixel " + i);
        assertArrayEquals(before, frame, "input changed");
    }

    @Test
    void everyPixelKeepsItsLumaAndSharesItsBlocksPair() {
        // 4 x 4 with distinct luma; chroma rows (V, U) pairs for the four blocks.
        int width = 4;
        int height = 4;
        byte[] frame = new byte[24];
        for (int i = 0; i < 16; i++) frame[i] = (byte) (40 + 12 * i);
        int[] chroma = {200, 60, 90, 170, 128, 128, 30, 220};
        for (int i = 0; i < 8; i++) frame[16 + i] = (byte) chroma[i];
        int[] output = new int[16];
        convert(frame, output, width, height, false);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int c = (y / 2) * width + (x & ~1);
                assertEquals(Yuv.argb(40 + 12 * (y * width + x), chroma[c], chroma[c + 1]), output[y * width + x],
                        "pixel (" + x + ", " + y + ")");
            }
        }
    }

    @Test
    void halfSizeAveragesEachBlockAndLeavesTheRestOfTheOutput() {
        // Block 0 averages 100, 101, 101, 101 down to 100 (403 >> 2).
        byte[] frame = Frames.bytes(100, 101, 235, 235, 101, 101, 235, 235, 128, 128, 240, 90);
        int[] output = patternInts(8);
        int[] expected = output.clone();
        expected[0] = Yuv.argb(100, 128, 128);
        expected[1] = Yuv.argb(235, 240, 90);
        convert(frame, output, 4, 2, true);
        assertEquals(0xFF616161, expected[0]);
        assertArrayEquals(expected, output);
    }

    @TestFactory
    List<DynamicTest> badInput() {
        byte[] frame = patternBytes(24);
        int[] output = patternInts(16);
        byte[] shortFrame = patternBytes(23);
        int[] shortOutput = patternInts(15);
        int[] shortHalf = patternInts(3);
        return BadInput.tests(
                rejectVoid("null input", () -> ImageUtils.convertYUV420SPToARGB8888(null, output, 4, 4, false),
                        error(M, "null"), output),
                rejectVoid("null output", () -> ImageUtils.convertYUV420SPToARGB8888(frame, null, 4, 4, false),
                        error(M, "null"), frame),
                rejectVoid("negative width", () -> ImageUtils.convertYUV420SPToARGB8888(frame, output, -4, 4, false),
                        error(M, "negative"), frame, output),
                rejectVoid("negative height", () -> ImageUtils.convertYUV420SPToARGB8888(frame, output, 4, -4, true),
                        error(M, "negative"), frame, output),
                rejectVoid("odd width", () -> ImageUtils.convertYUV420SPToARGB8888(frame, output, 3, 4, false),
                        error(M, "odd"), frame, output),
                rejectVoid("short input", () -> ImageUtils.convertYUV420SPToARGB8888(shortFrame, output, 4, 4, false),
                        error(M, "short"), shortFrame, output),
                rejectVoid("short output", () -> ImageUtils.convertYUV420SPToARGB8888(frame, shortOutput, 4, 4, false),
                        error(M, "short"), frame, shortOutput),
                rejectVoid("short half-size output",
                        () -> ImageUtils.convertYUV420SPToARGB8888(frame, shortHalf, 4, 4, true), error(M, "short"),
                        frame, shortHalf));
    }
}
