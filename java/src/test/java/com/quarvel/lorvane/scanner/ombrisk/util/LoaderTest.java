package com.quarvel.lorvane.scanner.ombrisk.util;

import static org.junit.jupiter.api.Assertions.assertEquals;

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
}
