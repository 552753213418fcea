package com.quarvel.lorvane.scanner.ombrisk.util;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.Locale;
import java.util.Set;

/**
 * Loads the native library for {@link ImageUtils}: the file named by the
 * system property {@value ImageUtils#LIBRARY_PATH_PROPERTY}, else the library
 * the platform's own search finds ({@link System#loadLibrary}: an app's
 * packaged libraries, {@code java.library.path}), else the copy bundled in
 * this jar for the running platform, extracted to a private temporary
 * directory.
 *
 * <p>The bundled copies sit at {@code META-INF/native/<platform>/<file>}
 * beside a {@code .sha256} file with the digest of their bytes, which the
 * extracted file must match before it is loaded.
 */
final class NativeLoader {
    static final String RESOURCE_ROOT = "/META-INF/native/";

    /** The platforms a packaged jar bundles, as {@link #platformFor} names them. */
    static final String BUNDLED_PLATFORMS = "linux-x86_64, linux-aarch64, linux-armhf (32-bit ARM, hard-float)";

    private static final Set<PosixFilePermission> OWNER_ONLY_DIRECTORY = PosixFilePermissions.fromString("rwx------");

    private NativeLoader() {
    }

    static void load() {
        String path = System.getProperty(ImageUtils.LIBRARY_PATH_PROPERTY);
        if (path != null && !path.isEmpty()) {
            System.load(path);
            return;
        }
        String osName = System.getProperty("os.name", "");
        String osArch = System.getProperty("os.arch", "");
        String name = ImageUtils.libraryNameFor(osArch);
        try {
            System.loadLibrary(name);
        } catch (UnsatisfiedLinkError notInstalled) {
            try {
                loadBundled(osName, osArch, name);
            } catch (UnsatisfiedLinkError e) {
                e.addSuppressed(notInstalled);
                throw e;
            }
        }
    }

    /**
     * The folder of the bundled library for a JVM's {@code os.name} and
     * {@code os.arch}, or {@code null} when no packaged jar has one.
     */
    static String platformFor(String osName, String osArch) {
        if (!osName.toLowerCase(Locale.ROOT).startsWith("linux")) return null;
        String arch = osArch.toLowerCase(Locale.ROOT);
        if (arch.equals("amd64") || arch.equals("x86_64")) return "linux-x86_64";
        if (arch.equals("aarch64") || arch.equals("arm64")) return "linux-aarch64";
        // The 32-bit ARM names, as ImageUtils.libraryNameFor reads them.
        if (arch.startsWith("arm")) return "linux-armhf";
        return null;
    }

    static void loadBundled(String osName, String osArch, String name) {
        String platform = platformFor(osName, osArch);
        String fileName = System.mapLibraryName(name);
        String resource = platform == null ? null : RESOURCE_ROOT + platform + "/" + fileName;
        String digest = resource == null ? null : readDigest(resource + ".sha256");
        InputStream library = digest == null ? null : NativeLoader.class.getResourceAsStream(resource);
        if (library == null) {
            throw new UnsatisfiedLinkError("no native library for " + osName + " " + osArch
                    + (platform == null ? "" : " (" + platform + ")") + " in this jar: it bundles "
                    + BUNDLED_PLATFORMS + "; -D" + ImageUtils.LIBRARY_PATH_PROPERTY
                    + "=/absolute/path/to/" + fileName + " loads one built for this platform");
        }
        String temporary = System.getProperty("java.io.tmpdir");
        Path file;
        try (InputStream in = library) {
            file = extract(in, digest, Paths.get(temporary), fileName);
        } catch (IOException e) {
            UnsatisfiedLinkError error = new UnsatisfiedLinkError("cannot extract the bundled " + resource + " to "
                    + temporary + ": " + e.getMessage());
            error.initCause(e);
            throw error;
        }
        try {
            System.load(file.toString());
        } catch (UnsatisfiedLinkError e) {
            UnsatisfiedLinkError error = new UnsatisfiedLinkError("the bundled library for " + platform
                    + " does not load from " + file + " (" + e.getMessage() + "); a temporary folder that"
                    + " allows running code (-Djava.io.tmpdir) or -D" + ImageUtils.LIBRARY_PATH_PROPERTY
                    + " may help");
            error.initCause(e);
            throw error;
        } finally {
            // A loaded library stays mapped after its file is gone, so nothing is left behind.
            removeExtracted(file);
        }
    }

    /**
     * Copies {@code library} to a new file {@code fileName} in a new
     * directory under {@code parent} that only this user can enter, with a
     * name nobody can guess, and checks what landed on disk before anyone
     * loads it: the directory is still the owner-only one just created and
     * the file a regular file whose bytes have the SHA-256 digest
     * {@code sha256} (hexadecimal). On any failure nothing is left behind.
     */
    static Path extract(InputStream library, String sha256, Path parent, String fileName) throws IOException {
        Path dir = Files.createTempDirectory(parent, "folvex-", PosixFilePermissions.asFileAttribute(OWNER_ONLY_DIRECTORY));
        Path file = dir.resolve(fileName);
        boolean done = false;
        try {
            try (OutputStream out = Files.newOutputStream(file, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE)) {
                byte[] buffer = new byte[1 << 16];
                for (int n; (n = library.read(buffer)) > 0;) out.write(buffer, 0, n);
            }
            PosixFileAttributes dirAttributes = Files.readAttributes(dir, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
            if (!dirAttributes.isDirectory() || !dirAttributes.permissions().equals(OWNER_ONLY_DIRECTORY)) {
                throw new IOException(dir + " is no longer a directory only its owner can enter");
            }
            PosixFileAttributes fileAttributes = Files.readAttributes(file, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
            if (!fileAttributes.isRegularFile()) throw new IOException(file + " is not a regular file");
            String actual = sha256Of(file);
            if (!actual.equalsIgnoreCase(sha256.trim())) {
                throw new IOException(file + " has SHA-256 " + actual + " instead of the bundled " + sha256.trim());
            }
            done = true;
            return file;
        } finally {
            if (!done) removeExtracted(file);
        }
    }

    /** Deletes an extracted file and its directory; what cannot go now goes at exit. */
    static void removeExtracted(Path file) {
        Path dir = file.getParent();
        try {
            Files.deleteIfExists(file);
            Files.deleteIfExists(dir);
        } catch (IOException e) {
            file.toFile().deleteOnExit();
            dir.toFile().deleteOnExit();
        }
    }

    private static String readDigest(String resource) {
        try (InputStream in = NativeLoader.class.getResourceAsStream(resource)) {
            if (in == null) return null;
            byte[] text = new byte[64];  // hexadecimal SHA-256, maybe a newline after it
            int length = 0;
            for (int n; length < text.length && (n = in.read(text, length, text.length - length)) > 0;) length += n;
            return new String(text, 0, length, StandardCharsets.US_ASCII);
        } catch (IOException e) {
            return null;
        }
    }

    static String sha256Of(Path file) throws IOException {
        MessageDigest digest;
        try {
            digest = MessageDigest.getInstance("SHA-256");
        } catch (NoSuchAlgorithmException e) {
            throw new IOException("no SHA-256 in this JVM", e);
        }
        byte[] buffer = new byte[1 << 16];
        try (InputStream in = Files.newInputStream(file, LinkOption.NOFOLLOW_LINKS)) {
            for (int n; (n = in.read(buffer)) > 0;) digest.update(buffer, 0, n);
        }
        StringBuilder hex = new StringBuilder();
        for (byte b : digest.digest()) hex.append(Character.forDigit((b >> 4) & 0xF, 16)).append(Character.forDigit(b & 0xF, 16));
        return hex.toString();
    }
}
