package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternBytes;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.rejectVoid;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class Rgb565ToNv21Test {
    private static final String M = "convertRGB565ToYUV420SP";

    private static byte[] convert(byte[] pixels, byte[] output, int width, int height) {
        NativeLog.run(() -> ImageUtils.convertRGB565ToYUV420SP(pixels, output, width, height)).assertNoRecords();
        return output;
    }

    /** Uniform 2 x 2 blocks of the given RGB565 values, low byte first. */
    private static byte[] blocks(int width, int height, int... values) {
        byte[] pixels = new byte[2 * width * height];
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int value = values[(y / 2) * (width / 2) + x / 2];
                pixels[2 * (y * width + x)] = (byte) value;
                pixels[2 * (y * width + x) + 1] = (byte) (value >> 8);
            }
        }
        return pixels;
    }

    @Test
    void fieldsWidenByRepeatingTheirTopBits() {
        // All bits widen to white; 0x8410 to (132, 130, 132), luma 128; pure
        // red, green and blue fields to the full 8-bit primaries.
        byte[] pixels = blocks(10, 2, 0xFFFF, 0x8410, 0xF800, 0x07E0, 0x001F);
        byte[] before = pixels.clone();
        byte[] expected = Frames.nv21Blocks(10, 2, new int[] {235, 128, 82, 144, 41},
                new int[] {128, 128, 240, 32, 108}, new int[] {128, 128, 88, 52, 240});
        assertArrayEquals(expected, convert(pixels, patternBytes(30), 10, 2));
        assertArrayEquals(before, pixels, "input changed");
    }

    @Test
    void mixedBlockSumsTheSharesOfItsPixels() {
        // Columns of 0x8410 and 0x001F: widened (132, 130, 132) and (0, 0, 255).
        byte[] pixels = Frames.bytes(0x10, 0x84, 0x1F, 0x00, 0x10, 0x84, 0x1F, 0x00);
        int v = 2 * Yuv.vShare(132, 130, 132) + 2 * Yuv.vShare(0, 0, 255);
        int u = 2 * Yuv.uShare(132, 130, 132) + 2 * Yuv.uShare(0, 0, 255);
        assertArrayEquals(Frames.bytes(128, 41, 128, 41, v, u), convert(pixels, patternBytes(6), 2, 2));
    }

    @TestFactory
    List<DynamicTest> badInput() {
        byte[] pixels = patternBytes(32);
        byte[] output = patternBytes(24);
        byte[] shortPixels = patternBytes(31);
        byte[] shortOutput = patternBytes(23);
        return BadInput.tests(
                rejectVoid("null input", () -> ImageUtils.convertRGB565ToYUV420SP(null, output, 4, 4),
                        error(M, "null"), output),
                rejectVoid("null output", () -> ImageUtils.convertRGB565ToYUV420SP(pixels, null, 4, 4),
                        error(M, "null"), pixels),
                rejectVoid("negative height", () -> ImageUtils.convertRGB565ToYUV420SP(pixels, output, 4, -4),
                        error(M, "negative"), pixels, output),
                rejectVoid("odd height", () -> ImageUtils.convertRGB565ToYUV420SP(pixels, output, 4, 1),
                        error(M, "odd"), pixels, output),
                rejectVoid("short input", () -> ImageUtils.convertRGB565ToYUV420SP(shortPixels, output, 4, 4),
                        error(M, "short"), shortPixels, output),
                rejectVoid("short output", () -> ImageUtils.convertRGB565ToYUV420SP(pixels, shortOutput, 4, 4),
                        error(M, "short"), pixels, shortOutput));
    }
}
