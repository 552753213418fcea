package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternBytes;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternInts;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.rejectVoid;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class Argb8888ToNv21Test {
    private static final String M = "convertARGB8888ToYUV420SP";

    // Uniform 2 x 2 blocks: white, black, grey, red, green, blue, and the
    // NV21 frame they give (luma of each block, then its V and U).
    static final int[] COLOURS = {0xFFFFFF, 0x000000, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF};
    static final int[] LUMA = {235, 16, 126, 82, 144, 41};
    static final int[] V = {128, 128, 128, 240, 32, 108};
    static final int[] U = {128, 128, 128, 88, 52, 240};

    static int[] blocks(int width, int height, int[] colours) {
        int[] pixels = new int[width * height];
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) pixels[y * width + x] = colours[(y / 2) * (width / 2) + x / 2];
        }
        return pixels;
    }

    private static byte[] convert(int[] pixels, byte[] output, int width, int height) {
        NativeLog.run(() -> ImageUtils.convertARGB8888ToYUV420SP(pixels, output, width, height)).assertNoRecords();
        return output;
    }

    @Test
    void uniformBlocksWhateverTheAlphaAndTheOldOutput() {
        byte[] expected = Frames.nv21Blocks(12, 2, LUMA, V, U);
        int[] opaque = blocks(12, 2, COLOURS);
        int[] mixedAlpha = opaque.clone();
        for (int i = 0; i < opaque.length; i++) {
            opaque[i] |= 0xFF000000;
            mixedAlpha[i] |= (i * 0x35) << 24;
        }
        int[] before = opaque.clone();
        assertArrayEquals(expected, convert(opaque, new byte[36], 12, 2), "opaque into zeros");
        assertArrayEquals(expected, convert(mixedAlpha, patternBytes(36), 12, 2), "mixed alpha into old data");
        assertArrayEquals(before, opaque, "input changed");
    }

    @Test
    void eachPixelAddsItsShareToItsBlock() {
        // Red above black: luma in place, V = 60 + 60 + 32 + 32, U = 22 + 22 + 32 + 32.
        int[] pixels = {0xFFFF0000, 0xFFFF0000, 0xFF000000, 0xFF000000};
        assertArrayEquals(Frames.bytes(82, 82, 16, 16, 184, 108), convert(pixels, patternBytes(6), 2, 2));
    }

    @Test
    void bytesPastTheFrameAreKept() {
        byte[] output = patternBytes(9);
        byte[] expected = output.clone();
        System.arraycopy(Frames.bytes(235, 235, 235, 235, 128, 128), 0, expected, 0, 6);
        assertArrayEquals(expected, convert(blocks(2, 2, new int[] {0xFFFFFFFF}), output, 2, 2));
    }

    @TestFactory
    List<DynamicTest> badInput() {
        int[] pixels = patternInts(16);
        byte[] output = patternBytes(24);
        int[] shortPixels = patternInts(15);
        byte[] shortOutput = patternBytes(23);
        return BadInput.tests(
                rejectVoid("null input", () -> ImageUtils.convertARGB8888ToYUV420SP(null, output, 4, 4),
                        error(M, "null"), output),
                rejectVoid("null output", () -> ImageUtils.convertARGB8888ToYUV420SP(pixels, null, 4, 4),
                        error(M, "null"), pixels),
                rejectVoid("negative width", () -> ImageUtils.convertARGB8888ToYUV420SP(pixels, output, -4, -4),
                        error(M, "negative"), pixels, output),
                rejectVoid("odd width", () -> ImageUtils.convertARGB8888ToYUV420SP(pixels, output, 5, 2),
                        error(M, "odd"), pixels, output),
                rejectVoid("short input", () -> ImageUtils.convertARGB8888ToYUV420SP(shortPixels, output, 4, 4),
                        error(M, "short"), shortPixels, output),
                rejectVoid("short output", () -> ImageUtils.convertARGB8888ToYUV420SP(pixels, shortOutput, 4, 4),
                        error(M, "short"), pixels, shortOutput));
    }
}
