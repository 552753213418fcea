package com.quarvel.lorvane.scanner.ombrisk.util;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.List;
import java.util.Locale;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.TimeUnit;

/**
 * Loads the native library for {@link ImageUtils}: the file named by the
 * system property {@value ImageUtils#LIBRARY_PATH_PROPERTY}, else the library
 * the platform's own search finds ({@link System#loadLibrary}: an app's
 * packaged libraries, {@code java.library.path}), else, off Android, the copy
 * bundled in this jar for the running platform, extracted to a private
 * folder under {@value #EXTRACT_DIR_PROPERTY} (default
 * {@code java.io.tmpdir}), loaded and deleted at once.
 *
 * <p>Initialising {@link ImageUtils} calls {@link #load()}; when that fails,
 * the class still initialises (its methods throw
 * {@link UnsatisfiedLinkError} until a load succeeds) and one line goes to
 * standard error. Call {@link #load()} at start-up to get the reason as an
 * exception, and again once the cause is mended.
 *
 * <p>The bundled copies sit at {@code META-INF/native/<platform>/<file>}
 * beside a {@code .sha256} file with the digest of their bytes, which the
 * extracted file must match before it is loaded. Each extraction folder holds
 * a lock file locked for as long as its JVM extracts; a later start removes
 * the folders whose lock nobody holds, left by JVMs killed while loading.
 */
public final class NativeLoader {
    /** System property naming the folder under which the bundled library is extracted. */
    public static final String EXTRACT_DIR_PROPERTY = "folvex.library.tmpdir";

    static final String RESOURCE_ROOT = "/META-INF/native/";

    /** The platforms a packaged jar bundles, as {@link #platformFor} names them. */
    static final String BUNDLED_PLATFORMS = "linux-x86_64, linux-aarch64, linux-armhf (32-bit ARM, hard-float)";

    /** The lock file of an extraction folder. */
    static final String LOCK_NAME = ".lock";

    /** Every file name an extraction folder may hold besides its lock. */
    private static final List<String> LIBRARY_FILES =
            List.of(System.mapLibraryName("folvex_image"), System.mapLibraryName("folvex_image-v7a"));

    /**
     * A folder without a lock file this old is an earlier loader's, which
     * took no lock: its JVM is long done extracting.
     */
    static final long UNLOCKED_STALE_MILLIS = TimeUnit.HOURS.toMillis(1);

    private static final Set<PosixFilePermission> OWNER_ONLY_DIRECTORY = PosixFilePermissions.fromString("rwx------");

    /**
     * This JVM's extraction folders: their lock files must not be opened by
     * this JVM's clean-up, since closing any channel of a file drops every
     * lock the process holds on it.
     */
    private static final Set<Path> OWN_FOLDERS = ConcurrentHashMap.newKeySet();

    private static boolean loaded;  // guarded by NativeLoader.class

    private NativeLoader() {
    }

    /**
     * Loads the library unless an earlier call did. Safe to call from any
     * thread and any number of times: after a failure the next call tries
     * again, so a caller can mend the cause (the properties) and retry.
     *
     * @throws UnsatisfiedLinkError saying what failed, the reason (with the
     *     underlying error or I/O exception as its cause) and what to do
     */
    public static synchronized void load() {
        if (loaded) return;
        String path = System.getProperty(ImageUtils.LIBRARY_PATH_PROPERTY);
        String osArch = System.getProperty("os.arch", "");
        String name = libraryNameFor(osArch);
        if (path != null && !path.isEmpty()) {
            loadNamed(path, name);
        } else if (isAndroid()) {
            loadOnAndroid(name, osArch);
        } else {
            try {
                System.loadLibrary(name);
            } catch (UnsatisfiedLinkError notInstalled) {
                loadBundled(System.getProperty("os.name", ""), osArch, name, notInstalled);
            }
        }
        loaded = true;
    }

    /** What {@link ImageUtils} runs when it is initialised: a failure leaves the class usable for a retry. */
    static void loadForImageUtils() {
        try {
            load();
        } catch (UnsatisfiedLinkError e) {
            System.err.println("W/Folvex: the native library is not loaded (NativeLoader.load() throws the"
                    + " reason; ImageUtils' methods throw UnsatisfiedLinkError until it succeeds): " + e.getMessage());
        }
    }

    /**
     * The library name that {@link System#loadLibrary} looks for on a JVM
     * whose {@code os.arch} is {@code osArch}. 32-bit ARM reports "arm" on
     * desktop JVMs and the kernel's machine name ("armv7l", or "armv8l" for a
     * 32-bit process on a 64-bit kernel) on Android.
     */
    static String libraryNameFor(String osArch) {
        String arch = osArch.toLowerCase(Locale.ROOT);
        boolean arm64 = arch.startsWith("aarch64") || arch.startsWith("arm64");
        return !arm64 && arch.startsWith("arm") ? "folvex_image-v7a" : "folvex_image";
    }

    /** Whether this is Android's runtime, which reports its VM as Dalvik (ART too). */
    static boolean isAndroid() {
        return "Dalvik".equals(System.getProperty("java.vm.name"))
                || System.getProperty("java.vendor", "").toLowerCase(Locale.ROOT).contains("android");
    }

    /** The Android ABI of a process whose {@code os.arch} is {@code osArch}, or the arch itself. */
    static String androidAbiFor(String osArch) {
        String arch = osArch.toLowerCase(Locale.ROOT);
        if (arch.startsWith("aarch64") || arch.startsWith("arm64")) return "arm64-v8a";
        if (arch.startsWith("arm")) return "armeabi-v7a";
        if (arch.equals("x86_64") || arch.equals("amd64")) return "x86_64";
        if (arch.equals("x86") || arch.matches("i[3-6]86")) return "x86";
        return osArch;
    }

    private static void loadNamed(String path, String name) {
        String fix = "; set -D" + ImageUtils.LIBRARY_PATH_PROPERTY + " to the absolute path of a "
                + System.mapLibraryName(name) + " built for this platform (" + System.getProperty("os.name", "")
                + " " + System.getProperty("os.arch", "") + "), or leave it unset to use the installed or bundled library";
        Path file = Paths.get(path);
        String problem = null;
        if (!file.isAbsolute()) problem = "not an absolute path";
        else if (!Files.exists(file)) problem = "no such file";
        else if (!Files.isRegularFile(file)) problem = "not a regular file";
        else if (!Files.isReadable(file)) problem = "cannot be read by this user";
        if (problem != null) {
            throw new UnsatisfiedLinkError("cannot load -D" + ImageUtils.LIBRARY_PATH_PROPERTY + "=" + path + ": "
                    + problem + fix);
        }
        try {
            System.load(path);
        } catch (UnsatisfiedLinkError e) {
            throw linkError("cannot load -D" + ImageUtils.LIBRARY_PATH_PROPERTY + "=" + path + ": " + e.getMessage()
                    + fix, e);
        }
    }

    private static void loadOnAndroid(String name, String osArch) {
        // Never the jar's desktop Linux libraries: an app packages its own per ABI.
        String abi = androidAbiFor(osArch);
        try {
            System.loadLibrary(name);
        } catch (UnsatisfiedLinkError e) {
            throw linkError("System.loadLibrary(\"" + name + "\") failed on Android (ABI " + abi + "): "
                    + e.getMessage() + "; the app must package " + System.mapLibraryName(name) + " for " + abi
                    + " (src/main/jniLibs/" + abi + "/, or its CMake build); the Linux libraries bundled in"
                    + " this jar are never used on Android", e);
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
        // The 32-bit ARM names, as libraryNameFor reads them.
        if (arch.startsWith("arm")) return "linux-armhf";
        return null;
    }

    /** The extraction folder's parent and the property it came from, as messages name it. */
    static Path extractionParent() {
        String own = System.getProperty(EXTRACT_DIR_PROPERTY);
        return Paths.get(own != null && !own.isEmpty() ? own : System.getProperty("java.io.tmpdir"));
    }

    private static String extractionParentSource() {
        String own = System.getProperty(EXTRACT_DIR_PROPERTY);
        return own != null && !own.isEmpty() ? "-D" + EXTRACT_DIR_PROPERTY : "java.io.tmpdir";
    }

    static void loadBundled(String osName, String osArch, String name, UnsatisfiedLinkError notInstalled) {
        String platform = platformFor(osName, osArch);
        String fileName = System.mapLibraryName(name);
        String resource = platform == null ? null : RESOURCE_ROOT + platform + "/" + fileName;
        String digest = resource == null ? null : readDigest(resource + ".sha256");
        InputStream library = digest == null ? null : NativeLoader.class.getResourceAsStream(resource);
        if (library == null) {
            throw linkError("no native library for " + osName + " " + osArch
                    + (platform == null ? "" : " (" + platform + ")") + " in this jar (it bundles "
                    + BUNDLED_PLATFORMS + "), and System.loadLibrary(\"" + name + "\") found none ("
                    + notInstalled.getMessage() + "); set -D" + ImageUtils.LIBRARY_PATH_PROPERTY
                    + "=/absolute/path/to/" + fileName + " built for this platform, or put it on java.library.path",
                    notInstalled);
        }
        loadExtracted(platform, fileName, library, digest, extractionParent());
    }

    /**
     * Extracts {@code library} (a bundled copy for {@code platform} with the
     * SHA-256 digest {@code digest}) under {@code parent}, loads and deletes it.
     */
    static void loadExtracted(String platform, String fileName, InputStream library, String digest, Path parent) {
        String remedy = "; set -D" + EXTRACT_DIR_PROPERTY + " to a folder this user can write and run programs from,"
                + " or -D" + ImageUtils.LIBRARY_PATH_PROPERTY + " to the absolute path of an installed " + fileName;
        Extraction copy;
        try (InputStream in = library) {
            String unusable = unusableFolder(parent);
            if (unusable != null) throw new IOException(unusable);
            copy = extract(in, digest, parent, fileName);
        } catch (IOException e) {
            throw linkError("cannot extract the bundled library for " + platform + " into " + parent + " (from "
                    + extractionParentSource() + "): " + reasonOf(e) + remedy, e);
        }
        try (Extraction done = copy) {
            System.load(done.file.toString());
        } catch (UnsatisfiedLinkError e) {
            throw linkError("the bundled library for " + platform + " does not load from " + copy.file + ": "
                    + e.getMessage() + " (a folder mounted noexec refuses to map code)" + remedy, e);
        }
        // A loaded library stays mapped after its file is gone, so nothing is left behind.
    }

    private static UnsatisfiedLinkError linkError(String message, Throwable cause) {
        UnsatisfiedLinkError error = new UnsatisfiedLinkError(message);
        error.initCause(cause);
        return error;
    }

    /** Why {@code folder} cannot take an extraction folder, or {@code null} when it looks usable. */
    static String unusableFolder(Path folder) {
        if (!Files.exists(folder)) return "the folder does not exist";
        if (!Files.isDirectory(folder)) return "not a folder";
        if (!Files.isWritable(folder)) return "this user cannot write there";
        return null;
    }

    /**
     * The operating system's reason in an I/O exception. A file system
     * exception's message is often only the path; its kind says the rest.
     */
    static String reasonOf(IOException e) {
        if (e instanceof FileSystemException) {
            FileSystemException f = (FileSystemException) e;
            String what = f.getReason();
            if (what == null) {
                if (e instanceof NoSuchFileException) what = "no such file or folder";
                else if (e instanceof AccessDeniedException) what = "permission denied";
                else if (e instanceof NotDirectoryException) what = "not a folder";
                else if (e instanceof FileAlreadyExistsException) what = "already exists";
                else what = e.getClass().getSimpleName();
            }
            return f.getFile() == null ? what : f.getFile() + ": " + what;
        }
        return e.getMessage() != null ? e.getMessage() : e.getClass().getSimpleName();
    }

    /**
     * One extraction folder, locked for as long as it is open. Closing it
     * removes the library, the lock file and the folder (what cannot go now
     * goes at exit) and drops the lock.
     */
    static final class Extraction implements AutoCloseable {
        final Path folder;
        final Path file;
        private final FileChannel lockChannel;

        private Extraction(Path folder, Path file, FileChannel lockChannel) {
            this.folder = folder;
            this.file = file;
            this.lockChannel = lockChannel;
        }

        @Override
        public void close() {
            try {
                Files.deleteIfExists(file);
                Files.deleteIfExists(folder.resolve(LOCK_NAME));
                Files.deleteIfExists(folder);
            } catch (IOException e) {
                file.toFile().deleteOnExit();
                folder.resolve(LOCK_NAME).toFile().deleteOnExit();
                folder.toFile().deleteOnExit();
            } finally {
                try {
                    lockChannel.close();
                } catch (IOException e) {
                    // The lock goes with the process at the latest.
                }
                OWN_FOLDERS.remove(folder);
            }
        }
    }

    /**
     * Copies {@code library} to a new file {@code fileName} in a new folder
     * under {@code parent} that only this user can enter, with a name nobody
     * can guess, whose lock file this JVM holds locked; removes the folders
     * left under {@code parent} by JVMs that died while extracting; and checks
     * what landed on disk before anyone loads it: the folder is still the
     * owner-only one just created and the file a regular file whose bytes have
     * the SHA-256 digest {@code sha256} (hexadecimal). On any failure nothing
     * is left behind.
     */
    static Extraction extract(InputStream library, String sha256, Path parent, String fileName) throws IOException {
        Extraction copy = claimFolder(parent, fileName);
        boolean done = false;
        try {
            removeStale(parent, Files.getOwner(copy.folder, LinkOption.NOFOLLOW_LINKS));
            try (OutputStream out = Files.newOutputStream(copy.file, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE)) {
                byte[] buffer = new byte[1 << 16];
                for (int n; (n = library.read(buffer)) > 0;) out.write(buffer, 0, n);
            }
            PosixFileAttributes dirAttributes =
                    Files.readAttributes(copy.folder, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
            if (!dirAttributes.isDirectory() || !dirAttributes.permissions().equals(OWNER_ONLY_DIRECTORY)) {
                throw new IOException(copy.folder + " is no longer a folder only its owner can enter");
            }
            PosixFileAttributes fileAttributes =
                    Files.readAttributes(copy.file, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
            if (!fileAttributes.isRegularFile()) throw new IOException(copy.file + " is not a regular file");
            String actual = sha256Of(copy.file);
            if (!actual.equalsIgnoreCase(sha256.trim())) {
                throw new IOException(copy.file + " has SHA-256 " + actual + " instead of the bundled " + sha256.trim()
                        + ": the jar is damaged");
            }
            done = true;
            return copy;
        } finally {
            if (!done) copy.close();
        }
    }

    /**
     * A new owner-only folder under {@code parent} with its lock file created
     * and locked. Another start's clean-up may remove a new folder before its
     * lock is taken (it cannot tell it from one whose JVM died there); then
     * this tries a new one.
     */
    private static Extraction claimFolder(Path parent, String fileName) throws IOException {
        for (int attempt = 1; ; attempt++) {
            Path folder = Files.createTempDirectory(parent, "folvex-",
                    PosixFilePermissions.asFileAttribute(OWNER_ONLY_DIRECTORY));
            OWN_FOLDERS.add(folder);
            Path lockFile = folder.resolve(LOCK_NAME);
            FileChannel channel = null;
            try {
                channel = FileChannel.open(lockFile, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE,
                        LinkOption.NOFOLLOW_LINKS);
                FileLock lock = channel.tryLock();
                // Held and still in place: no clean-up took the folder in between.
                if (lock != null && Files.exists(lockFile, LinkOption.NOFOLLOW_LINKS)) {
                    return new Extraction(folder, folder.resolve(fileName), channel);
                }
            } catch (NoSuchFileException | OverlappingFileLockException e) {
                // Removed or being removed by another start's clean-up.
            } catch (IOException | RuntimeException e) {
                abandon(folder, channel);
                throw e;
            }
            abandon(folder, channel);
            if (attempt == 5) throw new IOException("other starts removed " + attempt + " new folders under " + parent);
        }
    }

    private static void abandon(Path folder, FileChannel channel) throws IOException {
        try {
            if (channel != null) channel.close();
            Files.deleteIfExists(folder.resolve(LOCK_NAME));
            Files.deleteIfExists(folder);
        } finally {
            OWN_FOLDERS.remove(folder);
        }
    }

    /**
     * Removes the extraction folders under {@code parent} that are {@code owner}'s
     * and whose lock no JVM holds. Best effort: what cannot be read or
     * removed stays, and nothing here fails a load.
     */
    static int removeStale(Path parent, UserPrincipal owner) {
        int removed = 0;
        try (DirectoryStream<Path> folders = Files.newDirectoryStream(parent, "folvex-*")) {
            for (Path folder : folders) {
                if (OWN_FOLDERS.contains(folder)) continue;
                try {
                    if (removeIfStale(folder, owner)) removed++;
                } catch (IOException | RuntimeException e) {
                    // Changed under us, or not ours to judge: left alone.
                }
            }
        } catch (IOException | DirectoryIteratorException e) {
            // An unreadable parent keeps its leftovers; the load goes on.
        }
        return removed;
    }

    private static boolean removeIfStale(Path folder, UserPrincipal owner) throws IOException {
        PosixFileAttributes attributes = Files.readAttributes(folder, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        if (!attributes.isDirectory() || !attributes.owner().equals(owner)
                || !attributes.permissions().equals(OWNER_ONLY_DIRECTORY)) {
            return false;
        }
        Path lockFile = folder.resolve(LOCK_NAME);
        FileChannel channel;
        try {
            channel = FileChannel.open(lockFile, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS);
        } catch (NoSuchFileException e) {
            // No lock file: a JVM died before taking it or after dropping it,
            // and nothing was extracted without one; or an earlier loader's
            // folder, which took none, once it is old.
            FileTime modified = attributes.lastModifiedTime();
            if (System.currentTimeMillis() - modified.toMillis() > UNLOCKED_STALE_MILLIS) {
                for (String name : LIBRARY_FILES) Files.deleteIfExists(folder.resolve(name));
            }
            Files.delete(folder);  // fails while anything is left in it
            return true;
        }
        try (FileChannel held = channel) {
            FileLock lock;
            try {
                lock = held.tryLock();
            } catch (OverlappingFileLockException e) {
                return false;
            }
            // Locked by a living JVM, or removed by another start since it was opened.
            if (lock == null || !Files.exists(lockFile, LinkOption.NOFOLLOW_LINKS)) return false;
            for (String name : LIBRARY_FILES) Files.deleteIfExists(folder.resolve(name));
            Files.delete(lockFile);
            Files.delete(folder);
            return true;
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
