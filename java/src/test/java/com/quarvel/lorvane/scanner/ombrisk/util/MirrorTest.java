package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternBytes;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.rejectVoid;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;

import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class MirrorTest {
    private static final String M = "mirrorX";

    private static byte[] mirror(int width, int height, byte[] frame) {
        NativeLog.run(() -> ImageUtils.mirrorX(width, height, frame)).assertNoRecords();
        return frame;
    }

    @Test
    void rowsReverseAndChromaPairsMoveWhole() {
        // 4 x 2: luma rows a b c d; chroma V0 U0 V1 U1 becomes V1 U1 V0 U0.
        assertArrayEquals(Frames.bytes(4, 3, 2, 1, 8, 7, 6, 5, 30, 31, 10, 11),
                mirror(4, 2, Frames.bytes(1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 30, 31)));
        // 6 x 2: three pairs; the middle one stays.
        assertArrayEquals(Frames.bytes(6, 5, 4, 3, 2, 1, 12, 11, 10, 9, 8, 7, 50, 51, 30, 31, 10, 11),
                mirror(6, 2, Frames.bytes(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 10, 11, 30, 31, 50, 51)));
    }

    @Test
    void twiceRestoresTheFrameAndBytesPastItAreKept() {
        byte[] frame = Frames.noise(8 * 6 * 3 / 2 + 4, 1);
        byte[] original = frame.clone();
        mirror(8, 6, frame);
        for (int i = 72; i < 76; i++) assertArrayEquals(new byte[] {original[i]}, new byte[] {frame[i]}, "byte " + i);
        assertArrayEquals(original, mirror(8, 6, frame));
    }

    @TestFactory
    List<DynamicTest> badInput() {
        byte[] frame = patternBytes(24);
        byte[] shortFrame = patternBytes(23);
        return BadInput.tests(
                rejectVoid("null frame", () -> ImageUtils.mirrorX(4, 4, null), error(M, "null")),
                rejectVoid("negative width", () -> ImageUtils.mirrorX(-4, 4, frame), error(M, "negative"), frame),
                rejectVoid("negative height", () -> ImageUtils.mirrorX(4, -4, frame), error(M, "negative"), frame),
                rejectVoid("odd width", () -> ImageUtils.mirrorX(3, 4, frame), error(M, "odd"), frame),
                rejectVoid("short frame", () -> ImageUtils.mirrorX(4, 4, shortFrame), error(M, "short"), shortFrame));
    }
}
