package com.quarvel.lorvane.scanner.ombrisk.util;

import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.error;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.patternInts;
import static com.quarvel.lorvane.scanner.ombrisk.util.BadInput.reject;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.List;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

class SignatureDistanceTest {
    private static final String M = "diffSignatureNative";

    /** A signature with the given (entry, count) pairs and the pixel count in entry 32. */
    private static int[] signature(int pixels, int... entries) {
        int[] s = new int[33];
        for (int i = 0; i < entries.length; i += 2) s[entries[i]] = entries[i + 1];
        s[32] = pixels;
        return s;
    }

    private static int distance(int[] a, int[] b) {
        int[] beforeA = a.clone();
        int[] beforeB = b.clone();
        NativeLog.Captured<Integer> captured = NativeLog.capture(() -> ImageUtils.diffSignatureNative(a, b));
        captured.assertNoRecords();
        assertArrayEquals(beforeA, a, "signatureA changed");
        assertArrayEquals(beforeB, b, "signatureB changed");
        return captured.result;
    }

    @Test
    void distances() {
        int n = 228484;
        Object[][] cases = {
            {"equal", signature(100, 3, 60, 19, 40), signature(100, 3, 60, 19, 40), 0},
            {"nothing in common", signature(100, 0, 100), signature(100, 16, 100), 100},
            {"small changes truncate to 0", signature(n, 0, n), signature(n, 0, n - 1, 1, 1), 0},
            {"s = 10000", signature(n, 0, n), signature(n, 0, n - 5000, 1, 5000), 2},
            // The pixel counts differ, and the divisor is the first one's.
            {"first has 100 pixels", signature(100, 0, 100), signature(200, 0, 200), 100},
            {"first has 200 pixels", signature(200, 0, 200), signature(100, 0, 100), 50},
            // No divisor: signatures of frames 2 pixels wide, and empty arrays.
            {"first ends in 0", signature(0, 0, 7), signature(0, 16, 7), 0},
            {"empty first", new int[0], signature(100, 0, 100), 0},
        };
        for (Object[] c : cases) assertEquals(c[3], distance((int[]) c[1], (int[]) c[2]), (String) c[0]);
    }

    @Test
    void theFirstArraysLengthIsUsedForBoth() {
        // Over 3 entries: 50 * (|1 - 2| + |2 - 2| + |4 - 7|) / 4 = 50.
        assertEquals(50, distance(new int[] {1, 2, 4}, new int[] {2, 2, 7, 1000, 1000}));
    }

    @TestFactory
    List<DynamicTest> badInput() {
        int[] a = patternInts(33);
        int[] b = patternInts(33);
        int[] shortB = patternInts(32);
        return BadInput.tests(
                reject("null first", () -> ImageUtils.diffSignatureNative(null, b), 0, error(M, "null"), b),
                reject("null second", () -> ImageUtils.diffSignatureNative(a, null), 0, error(M, "null"), a),
                reject("second shorter", () -> ImageUtils.diffSignatureNative(a, shortB), 0, error(M, "short"), a,
                        shortB));
    }
}
