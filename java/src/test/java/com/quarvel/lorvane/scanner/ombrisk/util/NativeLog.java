package com.quarvel.lorvane.scanner.ombrisk.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Supplier;
import java.util.regex.Pattern;

/**
 * What the JVM process writes to its standard error while a native call runs.
 * The native library writes its log records there ("E/Folvex: [file:line]: text"
 * off Android), and with -XX:+DisplayVMOutputToStderr so does -Xcheck:jni with
 * its warnings. The test runner starts the JVM with standard error redirected
 * to a file and names it in the system property {@value #PROPERTY}; both
 * kinds of writes are unbuffered, so a call's lines are in the file when it
 * returns.
 */
final class NativeLog {
    static final String PROPERTY = "folvex.test.stderr";

    private static final Pattern RECORD = Pattern.compile("^[VDIWEF]/Folvex: .*");
    private static final Pattern JNI_WARNING =
            Pattern.compile("(?i)^\\s*(warning|fatal error)\\b.*(native method|jni).*");

    private NativeLog() {
    }

    /** The lines of one call: its log records and whatever else the JVM printed. */
    static final class Captured<T> {
        final T result;
        final List<String> lines;

        Captured(T result, List<String> lines) {
            this.result = result;
            this.lines = lines;
        }

        List<String> records() {
            List<String> records = new ArrayList<>();
            for (String line : lines) {
                if (RECORD.matcher(line).matches()) records.add(line);
            }
            return records;
        }

        void assertNoRecords() {
            assertEquals(List.of(), records(), "log records");
        }

        /** Exactly one record, matching {@code regex}. */
        void assertOneRecord(String regex) {
            List<String> records = records();
            assertEquals(1, records.size(), "log records: " + records);
            assertTrue(records.get(0).matches(regex), "record " + records.get(0) + " does not match " + regex);
        }
    }

    /** Runs {@code call} and returns its result with what it printed; fails on any JNI warning. */
    static <T> Captured<T> capture(Supplier<T> call) {
        long start = size();
        T result = call.get();
        List<String> lines = linesFrom(start);
        for (String line : lines) {
            if (JNI_WARNING.matcher(line).matches()) fail("JNI check printed: " + String.join("\n", lines));
        }
        return new Captured<>(result, lines);
    }

    static Captured<Void> run(Runnable call) {
        return capture(() -> {
            call.run();
            return null;
        });
    }

    private static String path() {
        String path = System.getProperty(PROPERTY);
        if (path == null || path.isEmpty()) {
            fail("run the JVM with standard error redirected to a file named by -D" + PROPERTY);
        }
        return path;
    }

    private static long size() {
        try (RandomAccessFile file = new RandomAccessFile(path(), "r")) {
            return file.length();
        } catch (IOException e) {
            throw new AssertionError("cannot read " + path(), e);
        }
    }

    private static List<String> linesFrom(long start) {
        try (RandomAccessFile file = new RandomAccessFile(path(), "r")) {
            long end = file.length();
            byte[] bytes = new byte[(int) Math.max(0, end - start)];
            file.seek(start);
            file.readFully(bytes);
            List<String> lines = new ArrayList<>();
            for (String line : new String(bytes, StandardCharsets.UTF_8).split("\n")) {
                if (!line.isEmpty()) lines.add(line);
            }
            return lines;
        } catch (IOException e) {
            throw new AssertionError("cannot read " + path(), e);
        }
    }
}
