package com.quarvel.lorvane.scanner.ombrisk.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.util.Arrays;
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
        for (String[] c : cases) assertEquals(c[1], ImageUtils.libraryNameFor(c[0]), c[0]);
    }

    @Test
    void theLibraryNamedByThePropertyIsLoaded() {
        // Initialising the class loads the library; a failure throws here.
        NativeLog.Captured<String> captured = NativeLog.capture(() -> ImageUtils.libraryNameFor(""));
        captured.assertNoRecords();
        String path = System.getProperty(ImageUtils.LIBRARY_PATH_PROPERTY);
        assertEquals(true, path != null && path.startsWith("/"), "absolute library path in -D"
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
        String[][] cases = {{"Linux", "ppc64le", "Linux ppc64le"}, {"Linux", "amd64", "Linux amd64 (linux-x86_64)"}};
        for (String[] c : cases) {
            UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class,
                    () -> NativeLoader.loadBundled(c[0], c[1], "folvex_image"));
            assertTrue(e.getMessage().startsWith("no native library for " + c[2] + " in this jar: it bundles linux-x86_64"),
                    e.getMessage());
            assertTrue(e.getMessage().contains("-D" + ImageUtils.LIBRARY_PATH_PROPERTY), e.getMessage());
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
     * directories whose entries have 64-bit inode numbers.)
     */
    private static void assertEmptyAndRemove(Path dir) throws IOException {
        Files.delete(dir);
    }

    @Test
    void extractionGivesAPrivateCheckedCopy() throws Exception {
        Path parent = Files.createTempDirectory("loader-test");
        byte[] library = Frames.noise(200_000, 5);
        String digest = sha256(library);
        Path first = NativeLoader.extract(new ByteArrayInputStream(library), digest + "\n", parent, "libx.so");
        Path second = NativeLoader.extract(new ByteArrayInputStream(library), digest.toUpperCase(), parent, "libx.so");
        assertArrayEquals(library, Files.readAllBytes(first));
        assertEquals("libx.so", first.getFileName().toString());
        assertEquals(parent, first.getParent().getParent(), "a directory of its own under the temporary folder");
        assertNotEquals(first.getParent(), second.getParent(), "a new directory each time");
        assertTrue(first.getParent().getFileName().toString().startsWith("folvex-"));
        assertEquals("rwx------", PosixFilePermissions.toString(
                Files.getPosixFilePermissions(first.getParent(), LinkOption.NOFOLLOW_LINKS)));
        assertFalse(Files.getPosixFilePermissions(first).toString().contains("OTHERS_WRITE"));

        NativeLoader.removeExtracted(first);
        NativeLoader.removeExtracted(second);
        assertFalse(Files.exists(first.getParent()), "removed with its directory");
        assertEmptyAndRemove(parent);
    }

    @Test
    void aCopyThatDoesNotMatchItsDigestIsRefusedAndRemoved() throws Exception {
        Path parent = Files.createTempDirectory("loader-test");
        byte[] library = Frames.noise(1000, 6);
        String digestOfOther = sha256(Frames.noise(1000, 7));
        IOException e = assertThrows(IOException.class,
                () -> NativeLoader.extract(new ByteArrayInputStream(library), digestOfOther, parent, "libx.so"));
        assertTrue(e.getMessage().contains("instead of the bundled " + digestOfOther), e.getMessage());

        // A truncated resource fails the same way.
        String digest = sha256(library);
        byte[] truncated = Arrays.copyOf(library, 999);
        assertThrows(IOException.class,
                () -> NativeLoader.extract(new ByteArrayInputStream(truncated), digest, parent, "libx.so"));
        assertEmptyAndRemove(parent);
    }

    @Test
    void versionIsTheProjectsOfTheLibrarysBuild() {
        String expected = System.getProperty("folvex.test.version");
        assertTrue(expected != null && !expected.isEmpty(), "-Dfolvex.test.version (java/scripts/run-tests.sh sets it)");
        assertEquals(expected, Folvex.VERSION);
    }
}
