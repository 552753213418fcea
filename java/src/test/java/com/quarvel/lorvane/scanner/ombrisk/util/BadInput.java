package com.quarvel.lorvane.scanner.ombrisk.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.function.Supplier;
import java.util.regex.Pattern;
import org.junit.jupiter.api.DynamicTest;

/**
 * Cases of the library's bad-input rule: the call returns its failure value,
 * leaves every array as it was (they are filled with a pattern first, so a
 * write shows) and writes one log record.
 */
final class BadInput {
    /** A record from the wrapper of {@code method} naming it and containing {@code problem}. */
    static String error(String method, String problem) {
        return record("E", "[\\w.-]+", method, problem);
    }

    /** A record of priority {@code letter} from a file matching {@code fileRegex}, with exactly {@code text}. */
    static String exact(String letter, String fileRegex, String text) {
        return letter + "/Folvex: \\[" + fileRegex + ":\\d+\\]: " + Pattern.quote(text);
    }

    private static String record(String letter, String file, String method, String problem) {
        return letter + "/Folvex: \\[" + file + ":\\d+\\]: (?=.*\\b" + Pattern.quote(method) + "\\b)(?=.*(?i:"
                + Pattern.quote(problem) + ")).*";
    }

    /** Fills arrays with a pattern that no method would write by accident. */
    static byte[] patternBytes(int length) {
        byte[] array = new byte[length];
        for (int i = 0; i < length; i++) array[i] = (byte) (i * 37 + 11);
        return array;
    }

    static int[] patternInts(int length) {
        int[] array = new int[length];
        for (int i = 0; i < length; i++) array[i] = i * 0x01010101 + 0x5A;
        return array;
    }

    static final class Case {
        final String name;
        final Supplier<?> call;
        final Object expected;
        final String recordRegex;
        final Object[] arrays;

        Case(String name, Supplier<?> call, Object expected, String recordRegex, Object... arrays) {
            this.name = name;
            this.call = call;
            this.expected = expected;
            this.recordRegex = recordRegex;
            this.arrays = arrays;
        }
    }

    static Case reject(String name, Supplier<?> call, Object expected, String recordRegex, Object... arrays) {
        return new Case(name, call, expected, recordRegex, arrays);
    }

    /** A case of a method without a result. */
    static Case rejectVoid(String name, Runnable call, String recordRegex, Object... arrays) {
        return new Case(name, () -> {
            call.run();
            return null;
        }, null, recordRegex, arrays);
    }

    static List<DynamicTest> tests(Case... cases) {
        List<DynamicTest> tests = new ArrayList<>();
        for (Case c : cases) tests.add(DynamicTest.dynamicTest(c.name, () -> check(c)));
        return tests;
    }

    private static void check(Case c) {
        List<Object> before = new ArrayList<>();
        for (Object array : c.arrays) before.add(copy(array));
        NativeLog.Captured<?> captured = NativeLog.capture(c.call);
        assertEquals(c.expected, captured.result, "result");
        for (int i = 0; i < c.arrays.length; i++) {
            Object array = c.arrays[i];
            if (array instanceof byte[]) {
                assertArrayEquals((byte[]) before.get(i), (byte[]) array, "array " + i + " changed");
            } else if (array instanceof int[]) {
                assertArrayEquals((int[]) before.get(i), (int[]) array, "array " + i + " changed");
            }
        }
        captured.assertOneRecord(c.recordRegex);
    }

    private static Object copy(Object array) {
        if (array instanceof byte[]) return ((byte[]) array).clone();
        if (array instanceof int[]) return ((int[]) array).clone();
        throw new IllegalArgumentException("not a byte[] or int[]: " + array);
    }
}
