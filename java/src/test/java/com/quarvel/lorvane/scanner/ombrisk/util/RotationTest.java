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

class RotationTest {
    private static final String M = "rotateYuvFrame";

    private static byte[] rotate(int rotation, int width, int height, byte[] input, byte[] output) {
        byte[] before = input.clone();
        NativeLog.run(() -> ImageUtils.rotateYuvFrame(rotation, width, height, input, output)).assertNoRecords();
        assertArrayEquals(before, input, "input changed");
        return output;
    }

    @Test
    void quarterTurnOfA4x4Frame() {
        // Luma byte i is i; chroma pairs (row, column) (0, 0) (0, 1) (1, 0) (1, 1) are
        // V = 100 + 10k, U = 101 + 10k for k = 0..3.
        byte[] input = new byte[24];
        for (int i = 0; i < 16; i++) input[i] = (byte) i;
        for (int k = 0; k < 4; k++) {
            input[16 + 2 * k] = (byte) (100 + 10 * k);
            input[17 + 2 * k] = (byte) (101 + 10 * k);
        }
        byte[] expected = Frames.bytes(12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3,
                120, 121, 100, 101, 130, 131, 110, 111);
        assertArrayEquals(expected, rotate(90, 4, 4, input, patternBytes(24)));
    }

    @Test
    void twoQuarterTurnsMakeAHalfTurn() {
        byte[] input = Frames.noise(6 * 4 * 3 / 2, 2);
        byte[] quarter = rotate(90, 6, 4, input, patternBytes(36));
        byte[] twice = rotate(90, 4, 6, quarter, patternBytes(36));
        assertArrayEquals(rotate(180, 6, 4, input, patternBytes(36)), twice);
    }

    @Test
    void halfTurnReversesPixelsAndKeepsVBeforeU() {
        byte[] input = Frames.bytes(1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 30, 31);
        assertArrayEquals(Frames.bytes(8, 7, 6, 5, 4, 3, 2, 1, 30, 31, 10, 11),
                rotate(180, 4, 2, input, patternBytes(12)));
    }

    @Test
    void noTurnCopiesTheFrameOnly() {
        byte[] input = Frames.noise(30, 3);
        byte[] output = patternBytes(30);
        byte[] expected = output.clone();
        System.arraycopy(input, 0, expected, 0, 24);
        assertArrayEquals(expected, rotate(0, 4, 4, input, output));
    }

    @TestFactory
    List<DynamicTest> badInput() {
        byte[] input = patternBytes(24);
        byte[] output = patternBytes(24);
        byte[] shortInput = patternBytes(23);
        byte[] shortOutput = patternBytes(23);
        List<DynamicTest> tests = BadInput.tests(
                rejectVoid("null input", () -> ImageUtils.rotateYuvFrame(90, 4, 4, null, output), error(M, "null"),
                        output),
                rejectVoid("null output", () -> ImageUtils.rotateYuvFrame(90, 4, 4, input, null), error(M, "null"),
                        input),
                rejectVoid("negative width", () -> ImageUtils.rotateYuvFrame(90, -4, 4, input, output),
                        error(M, "negative"), input, output),
                rejectVoid("negative height", () -> ImageUtils.rotateYuvFrame(180, 4, -4, input, output),
                        error(M, "negative"), input, output),
                rejectVoid("odd height", () -> ImageUtils.rotateYuvFrame(90, 4, 3, input, output),
                        error(M, "odd"), input, output),
                rejectVoid("short input", () -> ImageUtils.rotateYuvFrame(90, 4, 4, shortInput, output),
                        error(M, "short"), shortInput, output),
                rejectVoid("short output", () -> ImageUtils.rotateYuvFrame(0, 4, 4, input, shortOutput),
                        error(M, "short"), input, shortOutput));
        for (int rotation : new int[] {270, -90, 45, 360}) {
            tests.addAll(BadInput.tests(rejectVoid("rotation " + rotation,
                    () -> ImageUtils.rotateYuvFrame(rotation, 4, 4, input, output),
                    exact("E", "yuv_utils\\.cc", "Unsupported rotation of " + rotation + " degrees!"), input, output)));
        }
        return tests;
    }
}
