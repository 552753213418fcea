package com.quarvel.lorvane.scanner.ombrisk.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.jar.JarOutputStream;
import java.util.zip.ZipEntry;
import org.junit.jupiter.api.Test;

class LoaderTest {
    @Test
    void libraryNameFollowsTheProcessArchitecture() {
        String[][] cases = {
            {"arm", "folvex_image-v7a"},      // desktop 32-bit ARM JVM
            {"armv7l", "folvex_image-v7a"},   // Android, 32-bit kernel
            {"armv8l", "folvex_image-v7a"},   // Android, 32-bit process on a 64-bit kernel
            {"ARM", "folvex_image-v7a"},
            {"aarch64", "folvex_image"},
            {"arm64", "folvex_image"},
            {"amd64", "folvex_image"},
            {"x86_64", "folvex_image"},
            {"i386", "folvex_image"},
            {"", "folvex_image"},
        };
        for (String[] c : cases) assertEquals(c[1], NativeLoader.libraryNameFor(c[0]), c[0]);
    }

    @Test
    void androidAbiFollowsTheProcessArchitecture() {
        String[][] cases = {
            {"aarch64", "arm64-v8a"}, {"armv7l", "armeabi-v7a"}, {"armv8l", "armeabi-v7a"},
            {"x86_64", "x86_64"}, {"i686", "x86"}, {"x86", "x86"}, {"riscv64", "riscv64"},
        };
        for (String[] c : cases) assertEquals(c[1], NativeLoader.androidAbiFor(c[0]), c[0]);
    }

    @Test
    void theLibraryNamedByThePropertyIsLoadedOnce() {
        NativeLog.Captured<Boolean> captured = NativeLog.capture(() -> {
            NativeLoader.load();
            NativeLoader.load();  // idempotent: a second System.load would be a no-op, but nothing runs at all
            return ImageUtils.isBlurredNative(new byte[16], 4, 4);
        });
        captured.assertNoRecords();
        assertTrue(captured.result, "a flat frame is blurred");
        String path = System.getProperty(ImageUtils.LIBRARY_PATH_PROPERTY);
        assertTrue(path != null && path.startsWith("/"), "absolute library path in -D"
                + ImageUtils.LIBRARY_PATH_PROPERTY + ": " + path);
    }

    @Test
    void bundledPlatformFollowsTheJvm() {
        String[][] cases = {
            {"Linux", "amd64", "linux-x86_64"},
            {"Linux", "x86_64", "linux-x86_64"},
            {"Linux", "aarch64", "linux-aarch64"},
            {"Linux", "arm64", "linux-aarch64"},
            {"Linux", "arm", "linux-armhf"},
            {"Linux", "armv7l", "linux-armhf"},
            {"Linux", "armv8l", "linux-armhf"},
            {"Linux", "i386", null},
            {"Linux", "ppc64le", null},
            {"Mac OS X", "aarch64", null},
            {"Windows 11", "amd64", null},
        };
        for (String[] c : cases) assertEquals(c[2], NativeLoader.platformFor(c[0], c[1]), c[0] + " " + c[1]);
    }

    @Test
    void aPlatformWithoutALibraryInTheJarIsNamed() {
        // The test classes are no packaged jar, so even this JVM's platform has none.
        UnsatisfiedLinkError notInstalled = new UnsatisfiedLinkError("no folvex_image in java.library.path: /usr/lib");
        String[][] cases = {{"Linux", "ppc64le", "Linux ppc64le"}, {"Linux", "amd64", "Linux amd64 (linux-x86_64)"}};
        for (String[] c : cases) {
            UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class,
                    () -> NativeLoader.loadBundled(c[0], c[1], "folvex_image", notInstalled));
            String message = e.getMessage();
            assertTrue(message.startsWith("no native library for " + c[2] + " in this jar (it bundles linux-x86_64"),
                    message);
            assertTrue(message.contains("found none (no folvex_image in java.library.path: /usr/lib)"), message);
            assertTrue(message.contains("-D" + ImageUtils.LIBRARY_PATH_PROPERTY + "=/absolute/path/to/libfolvex_image.so"),
                    message);
            assertEquals(notInstalled, e.getCause());
        }
    }

    private static String sha256(byte[] bytes) throws Exception {
        StringBuilder hex = new StringBuilder();
        for (byte b : MessageDigest.getInstance("SHA-256").digest(bytes)) hex.append(String.format("%02x", b));
        return hex.toString();
    }

    /**
     * Removes a test's parent directory, which fails when anything is left in
     * it. (Listing it would not do: a 32-bit JVM under qemu-arm cannot read
     * directories of the host's ext4 file systems.)
     */
    private static void assertEmptyAndRemove(Path dir) throws IOException {
        Files.delete(dir);
    }

    /**
     * A parent folder the loader can list on every JVM the tests run on:
     * under qemu-arm a 32-bit JVM reads no ext4 directory (its 64-bit
     * directory offsets overflow), but it reads tmpfs ones.
     */
    private static Path listableParent() throws IOException {
        Path shm = Paths.get("/dev/shm");
        return Files.isDirectory(shm) && Files.isWritable(shm) ? Files.createTempDirectory(shm, "loader-test")
                : Files.createTempDirectory("loader-test");
    }

    @Test
    void extractionGivesAPrivateCheckedLockedCopy() throws Exception {
        Path parent = Files.createTempDirectory("loader-test");
        byte[] library = Frames.noise(200_000, 5);
        String digest = sha256(library);
        NativeLoader.Extraction first = NativeLoader.extract(new ByteArrayInputStream(library), digest + "\n", parent, "libx.so");
        try (NativeLoader.Extraction second =
                NativeLoader.extract(new ByteArrayInputStream(library), digest.toUpperCase(), parent, "libx.so")) {
            assertArrayEquals(library, Files.readAllBytes(first.file));
            assertEquals("libx.so", first.file.getFileName().toString());
            assertEquals(parent, first.folder.getParent(), "a folder of its own under the parent");
            assertEquals(first.folder, first.file.getParent());
            assertNotEquals(first.folder, second.folder, "a new folder each time");
            assertTrue(first.folder.getFileName().toString().startsWith("folvex-"));
            assertEquals("rwx------", PosixFilePermissions.toString(
                    Files.getPosixFilePermissions(first.folder, LinkOption.NOFOLLOW_LINKS)));
            assertFalse(Files.getPosixFilePermissions(first.file).toString().contains("OTHERS_WRITE"));
            assertTrue(Files.isRegularFile(first.folder.resolve(NativeLoader.LOCK_NAME)), "the lock file");
            // The second extraction's clean-up left the first, which this JVM holds.
            assertTrue(Files.exists(first.file));
        } finally {
            first.close();
        }
        assertFalse(Files.exists(first.folder), "removed with its folder");
        assertEmptyAndRemove(parent);
    }

    @Test
    void aCopyThatDoesNotMatchItsDigestIsRefusedAndRemoved() throws Exception {
        Path parent = Files.createTempDirectory("loader-test");
        byte[] library = Frames.noise(1000, 6);
        String digestOfOther = sha256(Frames.noise(1000, 7));
        IOException e = assertThrows(IOException.class,
                () -> NativeLoader.extract(new ByteArrayInputStream(library), digestOfOther, parent, "libx.so"));
        assertTrue(e.getMessage().contains("instead of the bundled " + digestOfOther + ": the jar is damaged"),
                e.getMessage());

        // A truncated resource fails the same way.
        String digest = sha256(library);
        byte[] truncated = Arrays.copyOf(library, 999);
        assertThrows(IOException.class,
                () -> NativeLoader.extract(new ByteArrayInputStream(truncated), digest, parent, "libx.so"));
        assertEmptyAndRemove(parent);
    }

    @Test
    void extractionFailuresSayWhatWhyAndWhatToSet() throws Exception {
        Path parent = Files.createTempDirectory("loader-test");
        Path file = Files.createFile(parent.resolve("a-file"));
        byte[] library = Frames.noise(100, 8);
        String digest = sha256(library);
        Object[][] cases = {
            {parent.resolve("missing"), digest, "the folder does not exist"},
            {file, digest, "not a folder"},
            {parent, sha256(Frames.noise(100, 9)), "instead of the bundled"},
        };
        for (Object[] c : cases) {
            Path where = (Path) c[0];
            UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class, () -> NativeLoader.loadExtracted(
                    "linux-test", "libfolvex_image.so", new ByteArrayInputStream(library), (String) c[1], where));
            String message = e.getMessage();
            assertTrue(message.startsWith("cannot extract the bundled library for linux-test into " + where
                    + " (from java.io.tmpdir): "), message);
            assertTrue(message.contains((String) c[2]), message);
            assertTrue(message.contains("set -D" + NativeLoader.EXTRACT_DIR_PROPERTY + " to a folder this user can"
                    + " write and run programs from, or -D" + ImageUtils.LIBRARY_PATH_PROPERTY), message);
            assertNotNull(e.getCause(), "the I/O exception as cause");
        }
        Files.delete(file);
        assertEmptyAndRemove(parent);
    }

    @Test
    void ioReasonsAreSpelledOut() {
        Object[][] cases = {
            {new java.nio.file.NoSuchFileException("/x"), "/x: no such file or folder"},
            {new java.nio.file.AccessDeniedException("/x"), "/x: permission denied"},
            {new java.nio.file.NotDirectoryException("/x"), "/x: not a folder"},
            {new java.nio.file.FileSystemException("/x", null, "Read-only file system"), "/x: Read-only file system"},
            {new IOException("disk full"), "disk full"},
        };
        for (Object[] c : cases) assertEquals(c[1], NativeLoader.reasonOf((IOException) c[0]));
    }

    private static Path folder(Path parent, String name, String permissions) throws IOException {
        return Files.createDirectory(parent.resolve(name),
                PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString(permissions)));
    }

    private static void write(Path file) throws IOException {
        Files.write(file, new byte[] {1, 2, 3});
    }

    @Test
    void staleFoldersGoAndOthersStay() throws Exception {
        Path parent = listableParent();
        String lib = System.mapLibraryName("folvex_image");
        String lock = NativeLoader.LOCK_NAME;
        // Left by killed JVMs: lock files nobody holds, with or without the library.
        Path killedWhileWriting = folder(parent, "folvex-1", "rwx------");
        write(killedWhileWriting.resolve(lock));
        write(killedWhileWriting.resolve(lib));
        Path killedAfterLocking = folder(parent, "folvex-2", "rwx------");
        write(killedAfterLocking.resolve(lock));
        Path killedBeforeLocking = folder(parent, "folvex-3", "rwx------");
        // An earlier loader's copy without a lock: old, and fresh (maybe still loading).
        Path oldUnlocked = folder(parent, "folvex-4", "rwx------");
        write(oldUnlocked.resolve(System.mapLibraryName("folvex_image-v7a")));
        Files.setLastModifiedTime(oldUnlocked, FileTime.fromMillis(System.currentTimeMillis()
                - NativeLoader.UNLOCKED_STALE_MILLIS - TimeUnit.MINUTES.toMillis(1)));
        Path freshUnlocked = folder(parent, "folvex-5", "rwx------");
        write(freshUnlocked.resolve(lib));
        // Not the loader's, or not what it would have made: left alone.
        Path stranger = folder(parent, "folvex-6", "rwx------");
        write(stranger.resolve(lock));
        write(stranger.resolve("notes.txt"));
        Path open = folder(parent, "folvex-7", "rwxr-xr-x");
        write(open.resolve(lock));
        Path otherName = folder(parent, "other-1", "rwx------");
        write(otherName.resolve(lock));
        Path target = folder(parent, "target", "rwx------");
        write(target.resolve(lock));
        Path link = Files.createSymbolicLink(parent.resolve("folvex-8"), target);
        // A folder this JVM is extracting into.
        try (NativeLoader.Extraction living = NativeLoader.extract(
                new ByteArrayInputStream(new byte[] {7}), sha256(new byte[] {7}), parent, lib)) {
            for (Path gone : List.of(killedWhileWriting, killedAfterLocking, killedBeforeLocking, oldUnlocked)) {
                assertFalse(Files.exists(gone, LinkOption.NOFOLLOW_LINKS), gone + " removed");
            }
            for (Path kept : List.of(freshUnlocked.resolve(lib), stranger.resolve("notes.txt"), open.resolve(lock),
                    otherName.resolve(lock), target.resolve(lock), link, living.file)) {
                assertTrue(Files.exists(kept, LinkOption.NOFOLLOW_LINKS), kept + " kept");
            }
            assertEquals(0, NativeLoader.removeStale(parent, Files.getOwner(parent)), "nothing more to remove");
            assertTrue(Files.exists(living.file));
        }
        for (Path file : List.of(freshUnlocked.resolve(lib), freshUnlocked, stranger.resolve("notes.txt"), stranger,
                open.resolve(lock), open, otherName.resolve(lock), otherName, link, target.resolve(lock), target)) {
            Files.delete(file);
        }
        assertEmptyAndRemove(parent);
    }

    @Test
    void aLockHeldByAnotherChannelKeepsTheFolder() throws Exception {
        // Within one JVM a second lock on the file is refused, as another JVM's would be.
        Path parent = listableParent();
        Path living = folder(parent, "folvex-held", "rwx------");
        Path lockFile = living.resolve(NativeLoader.LOCK_NAME);
        try (FileChannel channel = FileChannel.open(lockFile, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE)) {
            channel.lock();
            assertEquals(0, NativeLoader.removeStale(parent, Files.getOwner(parent)));
            assertTrue(Files.exists(lockFile));
        }
        assertEquals(1, NativeLoader.removeStale(parent, Files.getOwner(parent)), "once its lock is dropped");
        assertEmptyAndRemove(parent);
    }

    /** The JVM command the runner passes (its words joined by U+001F), e.g. qemu-arm ... java under emulation. */
    private static List<String> javaCommand() {
        String words = System.getProperty("folvex.test.java");
        assertTrue(words != null && !words.isEmpty(), "-Dfolvex.test.java (java/scripts/run-tests.sh sets it)");
        return new ArrayList<>(Arrays.asList(words.split("\u001f")));
    }

    /**
     * A fresh JVM, where the library is not loaded yet: a failed first use
     * leaves ImageUtils usable, NativeLoader.load() throws the reason and
     * loads once the cause is mended; on Android it never extracts the jar's
     * library; off Android it extracts, loads and removes it.
     */
    @Test
    void aFailedLoadIsReportedAndCanBeRetried() throws Exception {
        String library = System.getProperty(ImageUtils.LIBRARY_PATH_PROPERTY);
        String platform = NativeLoader.platformFor(System.getProperty("os.name"), System.getProperty("os.arch"));
        assertNotNull(platform, "a platform the jar bundles");
        Path work = Files.createTempDirectory("loader-retry");
        Path extractTo = Files.createDirectory(work.resolve("extract"));
        // The library bundled as in the packaged jar.
        Path bundle = work.resolve("bundle.jar");
        byte[] bytes = Files.readAllBytes(Paths.get(library));
        String entry = "META-INF/native/" + platform + "/" + Paths.get(library).getFileName();
        try (JarOutputStream jar = new JarOutputStream(Files.newOutputStream(bundle))) {
            jar.putNextEntry(new ZipEntry(entry));
            jar.write(bytes);
            jar.putNextEntry(new ZipEntry(entry + ".sha256"));
            jar.write(sha256(bytes).getBytes(StandardCharsets.US_ASCII));
        }
        Path tests = Paths.get(LoaderTest.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        List<String> command = javaCommand();
        command.addAll(List.of("-XX:-UsePerfData", "-XX:TieredStopAtLevel=1",
                "-D" + ImageUtils.LIBRARY_PATH_PROPERTY + "=/nonexistent/" + Paths.get(library).getFileName(),
                "-D" + NativeLoader.EXTRACT_DIR_PROPERTY + "=" + extractTo,
                "-cp", tests + ":" + bundle, RetryProbe.class.getName()));
        Process child = new ProcessBuilder(command).redirectErrorStream(true).start();
        child.getOutputStream().close();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(child.waitFor(120, TimeUnit.SECONDS));
        assertEquals(0, child.exitValue(), output);
        String abi = NativeLoader.androidAbiFor(System.getProperty("os.arch"));
        String[] expected = {
            "W/Folvex: the native library is not loaded \\(NativeLoader.load\\(\\) throws the reason.*"
                + "no such file; set -Dfolvex.library.path to the absolute path of a lib.*",
            "first use: UnsatisfiedLinkError .*isBlurredNative.*",
            "load: cannot load -Dfolvex.library.path=/nonexistent/lib\\S+: no such file; set -Dfolvex.library.path .*",
            "android: System.loadLibrary\\(\"folvex_image\\S*\"\\) failed on Android \\(ABI " + abi + "\\): .*"
                + "the app must package lib\\S+ for " + abi + " .*never used on Android; cause UnsatisfiedLinkError",
            "android extracted nothing",
            "bundled: loaded, blurred true",
            "again: loaded",
        };
        String[] lines = output.split("\n");
        assertEquals(expected.length, lines.length, output);
        for (int i = 0; i < expected.length; i++) assertTrue(lines[i].matches(expected[i]), lines[i]);
        assertEmptyAndRemove(extractTo);
        Files.delete(bundle);
        assertEmptyAndRemove(work);
    }

    /** The child JVM of {@link #aFailedLoadIsReportedAndCanBeRetried}; prints one line per step. */
    static final class RetryProbe {
        public static void main(String[] args) throws IOException {
            try {
                ImageUtils.isBlurredNative(new byte[16], 4, 4);
                System.out.println("first use: worked");
            } catch (UnsatisfiedLinkError e) {
                System.out.println("first use: UnsatisfiedLinkError " + e.getMessage());
            }
            try {
                NativeLoader.load();
                System.out.println("load: worked");
            } catch (UnsatisfiedLinkError e) {
                System.out.println("load: " + e.getMessage());
            }
            System.clearProperty(ImageUtils.LIBRARY_PATH_PROPERTY);
            String vm = System.getProperty("java.vm.name");
            System.setProperty("java.vm.name", "Dalvik");
            try {
                NativeLoader.load();
                System.out.println("android: worked");
            } catch (UnsatisfiedLinkError e) {
                System.out.println("android: " + e.getMessage() + "; cause " + e.getCause().getClass().getSimpleName());
            }
            Path extractTo = Paths.get(System.getProperty(NativeLoader.EXTRACT_DIR_PROPERTY));
            // Empty if it can be removed; made again for the next step.
            Files.delete(extractTo);
            Files.createDirectory(extractTo);
            System.out.println("android extracted nothing");
            System.setProperty("java.vm.name", vm);
            NativeLoader.load();
            System.out.println("bundled: loaded, blurred " + ImageUtils.isBlurredNative(new byte[16], 4, 4));
            NativeLoader.load();
            System.out.println("again: loaded");
            System.out.flush();
        }
    }
}
