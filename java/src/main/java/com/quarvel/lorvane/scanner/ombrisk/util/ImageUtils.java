package com.quarvel.lorvane.scanner.ombrisk.util;

/**
 * Native image routines of the document scanner: sharpness verdict, frame
 * measures, derived grey images, colour conversion and frame geometry.
 *
 * <h2>Pixel layouts</h2>
 * All images are dense: rows follow one another with no padding, and the
 * sizes passed are those of the image, not of any buffer it came from.
 * <ul>
 *   <li><b>Grey image</b>: {@code width * height} bytes, row-major, one byte per
 *       pixel read as an unsigned value 0..255; pixel (x, y) is byte
 *       {@code y * width + x}. Bytes beyond the first {@code width * height}
 *       are ignored, so the luma plane at the start of an NV21 frame can be
 *       passed as it is.</li>
 *   <li><b>NV21</b> (YUV 4:2:0 semi-planar, V before U): {@code width * height * 3 / 2}
 *       bytes for a frame of <em>even</em> width and height. The luma plane
 *       ({@code width * height} bytes) is followed by {@code height / 2} chroma
 *       rows of {@code width} bytes, each holding {@code width / 2} pairs
 *       (V, U) for the 2 x 2 pixel block below it. Samples are BT.601 limited
 *       range (black at luma 16, chroma centred on 128).
 *       <p>Camera frames often come with a row stride larger than the width,
 *       chroma planes with a pixel stride of 1 (separate U and V planes) or
 *       U before V; such frames must be repacked into dense NV21 before
 *       they are passed here ({@link Nv21Repacker} does it).</li>
 *   <li><b>ARGB8888</b>: one {@code int} per pixel, alpha in bits 31..24, red
 *       23..16, green 15..8, blue 7..0; {@code width} ints per row.</li>
 *   <li><b>RGB565</b>: two bytes per pixel, low byte first, of the 16-bit value
 *       with red in bits 15..11, green 10..5 and blue 4..0; {@code 2 * width}
 *       bytes per row.</li>
 * </ul>
 *
 * <h2>Bad input</h2>
 * No method throws. A {@code null} array, a negative width or height, or an
 * array shorter than what the method reads or writes for the given sizes is
 * rejected before the native code touches any array: the method writes one
 * error record (tag {@code "Folvex"}; on Android to the system log, elsewhere
 * as an {@code E/Folvex: ...} line on standard error) naming the method and
 * the problem, leaves every array as it was and returns {@code null} (array
 * results), {@code false} or {@code 0}. Individual methods list further
 * checks of their own.
 *
 * <h2>Threads</h2>
 * Every method may be called from any thread. {@link #isBlurredNative}
 * works in one of eight fixed workspaces inside the library, so up to eight
 * calls run at once and more wait for a free one. The pair
 * {@link #getBucketDistributionNative} / {@link #computeSignatureNative}
 * shares fixed working memory; the library serialises overlapping calls of
 * the pair, so they only wait for one another. A signature still describes the
 * last distribution call in the process: a caller that computes both for a
 * frame must keep other threads' distribution calls from coming between
 * ({@link CaptureDecider#signatureOf} does).
 * Arrays that a call writes must not be in use elsewhere during the call.
 *
 * <h2>Loading</h2>
 * The class loads the native library when it is initialised, through
 * {@link NativeLoader#load()}. If the system property
 * {@value #LIBRARY_PATH_PROPERTY} is set, it must be the absolute path of the
 * library file and is loaded with {@link System#load}; otherwise
 * {@link System#loadLibrary} looks for {@code folvex_image-v7a} on 32-bit ARM
 * and {@code folvex_image} everywhere else (an app's packaged libraries, or
 * {@code java.library.path}). On Android that is all. Elsewhere, when it
 * finds nothing, the copy bundled in the jar for the running platform (Linux
 * on x86_64, aarch64 and 32-bit ARM hard-float) is extracted to a new
 * owner-only folder under {@value NativeLoader#EXTRACT_DIR_PROPERTY} (default
 * {@code java.io.tmpdir}), checked against its recorded SHA-256 digest,
 * loaded and deleted. A failed load does not fail the class: its methods
 * throw {@link UnsatisfiedLinkError} until {@link NativeLoader#load()}, which
 * throws the reason and can be called again, succeeds.
 * The methods are bound by name, so an app's code shrinker must keep this
 * class and its native methods unrenamed (see the keep rules shipped beside
 * this class).
 */
public final class ImageUtils {

    /** System property naming the library file to load, as an absolute path. */
    public static final String LIBRARY_PATH_PROPERTY = "folvex.library.path";

    static {
        NativeLoader.loadForImageUtils();
    }

    private ImageUtils() {
    }

    /**
     * Whether a frame is blurred. Four quadrants of a central window of at
     * most 256 x 256 pixels go through a three-level Haar wavelet analysis;
     * the share of sharp edges among all edges is averaged over the
     * quadrants, and the frame counts as blurred when that average is below
     * 0.05. A frame with no edges at all (a flat frame, or one narrower or
     * lower than 36 pixels) is blurred.
     *
     * @param data   grey image of at least {@code width * height} bytes (an NV21
     *               frame works: only its luma plane is read)
     * @param width  width in pixels, at least 0
     * @param height height in pixels, at least 0
     * @return {@code true} when the frame is blurred; {@code false} when it is
     *         sharp, and on bad input
     */
    public static native boolean isBlurredNative(byte[] data, int width, int height);

    /**
     * Intensity and gradient statistics of a grey image. The gradient of
     * pixel (x, y), for x and y from 1, is
     * {@code |p(x-1, y) - p(x, y)| + |p(x, y-1) - p(x, y)|}, from 0 to 510; row
     * 0 and column 0 only serve as neighbours. Means and standard deviations
     * are population values computed in single precision; a standard
     * deviation is never NaN while there is something to average (rounding
     * that would make a variance negative gives 0).
     *
     * @param width  width in pixels, at least 0
     * @param height height in pixels, at least 0
     * @param data   grey image of at least {@code width * height} bytes
     * @return 8 values: intensity minimum, mean, maximum, standard deviation,
     *         then gradient minimum, mean, maximum, standard deviation. A frame
     *         1 pixel wide or high has no gradient: its gradient minimum is
     *         510, maximum 0, mean and deviation NaN. {@code null} on bad
     *         input, or when the result array cannot be created (logged as
     *         "null array!").
     */
    public static native float[] computeImageStatisticsNative(int width, int height, byte[] data);

    /**
     * Brightness distribution of the centre of a grey image. The crop is the
     * central 480 pixels of each side of 480 or more (starting at
     * {@code (side - 480) >> 1}) and the whole of a shorter side; each crop
     * pixel falls into bucket {@code value >> 4}. The quantised crop stays
     * inside the library for a following {@link #computeSignatureNative}.
     *
     * @param data   grey image of at least {@code width * height} bytes
     * @param width  width in pixels, at least 0
     * @param height height in pixels, at least 0
     * @return a new array of 16 counts that add up to the crop's pixel count;
     *         {@code null} on bad input
     */
    public static native int[] getBucketDistributionNative(byte[] data, int width, int height);

    /**
     * Signature of the frame passed to the last
     * {@link #getBucketDistributionNative} call, which must have had the same
     * width and height: call that first, then this, with no distribution
     * call in between. The contents of {@code data} are not used. For the
     * interior pixels of the quantised crop (one pixel in from its border),
     * entry {@code k} counts the pixels of level {@code k} (0..15) that are
     * not flat, entry {@code 16 + k} those that are flat (left, right, upper
     * and lower neighbour on the same level), and entry 32 is
     * {@code (cropWidth - 2) * (cropHeight - 2)}, the number of interior
     * pixels.
     *
     * @param data   the frame (not read; may be any non-null array)
     * @param width  width in pixels, the same as in the distribution call
     * @param height height in pixels, the same as in the distribution call
     * @param reuse  an array to fill and return when it has exactly 33 elements;
     *               otherwise (including {@code null}) a new array is returned
     *               and {@code reuse} is left untouched
     * @return the 33-entry signature; {@code null} on bad input
     */
    public static native int[] computeSignatureNative(byte[] data, int width, int height, int[] reuse);

    /**
     * Distance of two signatures from {@link #computeSignatureNative}:
     * {@code 50 * sum(|a[i] - b[i]|) / a[n - 1]} over the {@code n} entries of
     * {@code signatureA}, truncated. For two frames of the same size of at
     * least 3 x 3 pixels it lies between 0 (same distribution) and 100. The
     * divisor comes from {@code signatureA}, so swapping the arguments can
     * change the result.
     *
     * @param signatureA first signature; its length {@code n} is used for both
     * @param signatureB second signature, at least as long as {@code signatureA}
     * @return the distance; 0 when {@code signatureA} is empty or ends in 0
     *         (no divisor), and 0 on bad input
     */
    public static native int diffSignatureNative(int[] signatureA, int[] signatureB);

    /**
     * Shrinks a grey image by an integer factor: each output pixel is the
     * truncated mean of a {@code factor x factor} block of input pixels. The
     * output has {@code ceil(width / factor)} columns and
     * {@code ceil(height / factor)} rows, dense; a partial block at the right
     * or bottom edge gives the truncated mean of its pixels inside the image.
     *
     * <p>A {@code null} input or output is logged as a warning,
     * "Received null arrays, hopefully this is a test!", and nothing is
     * written.
     *
     * @param width  input width in pixels, at least 0
     * @param height input height in pixels, at least 0
     * @param input  grey image of at least {@code width * height} bytes
     * @param factor block size, at least 1
     * @param output receives the output image; at least
     *               {@code outWidth * outHeight} bytes, bytes beyond are kept
     */
    public static native void downsampleImageNative(int width, int height, byte[] input, int factor, byte[] output);

    /**
     * Edge image of a grey image. Every interior pixel (one pixel in from the
     * border) gets the larger of its horizontal and vertical Sobel responses
     * divided by 4 (0..255); the result is then stretched so that the largest
     * value becomes 255 (each value times {@code 1020 / max}, truncated,
     * capped at 255). The border pixels of {@code output} keep their previous
     * values; images less than 3 pixels wide or high are left unchanged.
     *
     * <p>Checks of their own, each logged as an error with nothing written:
     * an output length other than {@code width * height}
     * ("jni: output array size not correct, received L, wanted N"), then a
     * zero width with a positive height or the other way round
     * ("jni: width or height too small").
     *
     * @param width  width in pixels, at least 0
     * @param height height in pixels, at least 0
     * @param input  grey image of at least {@code width * height} bytes
     * @param output exactly {@code width * height} bytes
     */
    public static native void computeEdgeBitmap(int width, int height, byte[] input, byte[] output);

    /**
     * NV21 to RGB565 at full size (BT.601 limited range, fixed point,
     * channels truncated, out-of-range values clamped).
     *
     * <p>An odd width or height is rejected like other bad input.
     *
     * @param input  NV21 frame of at least {@code width * height * 3 / 2} bytes
     * @param output receives RGB565 pixels, at least {@code 2 * width * height} bytes
     * @param width  even width in pixels, at least 0
     * @param height even height in pixels, at least 0
     */
    public static native void convertYUV420SPToRGB565(byte[] input, byte[] output, int width, int height);

    /**
     * NV21 to ARGB8888 (alpha 255), at full size or at half size in each
     * dimension. At half size each output pixel takes the truncated mean luma
     * of its 2 x 2 block and the block's chroma pair.
     *
     * <p>An odd width or height is rejected like other bad input.
     *
     * @param input    NV21 frame of at least {@code width * height * 3 / 2} bytes
     * @param output   receives the pixels: at least {@code width * height} ints,
     *                 or {@code (width / 2) * (height / 2)} at half size
     * @param width    even width of the frame in pixels, at least 0
     * @param height   even height of the frame in pixels, at least 0
     * @param halfSize whether to produce the half-size image
     */
    public static native void convertYUV420SPToARGB8888(byte[] input, int[] output, int width, int height,
            boolean halfSize);

    /**
     * ARGB8888 to NV21 (BT.601 limited range). Alpha is ignored. Chroma of a
     * 2 x 2 block is the sum of its four pixels' quarter-scale shares.
     *
     * <p>An odd width or height is rejected like other bad input.
     *
     * @param input  at least {@code width * height} ARGB8888 pixels
     * @param output receives the NV21 frame, at least {@code width * height * 3 / 2}
     *               bytes; its previous contents do not matter
     * @param width  even width in pixels, at least 0
     * @param height even height in pixels, at least 0
     */
    public static native void convertARGB8888ToYUV420SP(int[] input, byte[] output, int width, int height);

    /**
     * RGB565 to NV21 (BT.601 limited range). Each 5- or 6-bit field is widened
     * to 8 bits by repeating its top bits, then converted as by
     * {@link #convertARGB8888ToYUV420SP}.
     *
     * <p>An odd width or height is rejected like other bad input.
     *
     * @param input  RGB565 pixels, at least {@code 2 * width * height} bytes
     * @param output receives the NV21 frame, at least {@code width * height * 3 / 2}
     *               bytes; its previous contents do not matter
     * @param width  even width in pixels, at least 0
     * @param height even height in pixels, at least 0
     */
    public static native void convertRGB565ToYUV420SP(byte[] input, byte[] output, int width, int height);

    /**
     * Mirrors an NV21 frame left to right in place. Chroma moves in whole
     * (V, U) pairs, so every pair keeps V first.
     *
     * <p>An odd width or height is rejected like other bad input.
     *
     * @param width  even width in pixels, at least 0
     * @param height even height in pixels, at least 0
     * @param frame  NV21 frame of at least {@code width * height * 3 / 2} bytes,
     *               changed in place
     */
    public static native void mirrorX(int width, int height, byte[] frame);

    /**
     * Rotates an NV21 frame clockwise into a second array. A 90-degree result
     * is {@code height} pixels wide and {@code width} high; rotation 0
     * copies the frame's {@code width * height * 3 / 2} bytes and leaves any
     * further bytes of {@code output} alone. Chroma moves in whole (V, U)
     * pairs.
     *
     * <p>Any rotation other than 0, 90 and 180 (270 included) is logged as an
     * error, "Unsupported rotation of R degrees!", and nothing is written.
     *
     * <p>An odd width or height is rejected like other bad input.
     *
     * @param rotation 0, 90 or 180 degrees
     * @param width    even width of the input in pixels, at least 0
     * @param height   even height of the input in pixels, at least 0
     * @param input    NV21 frame of at least {@code width * height * 3 / 2} bytes
     * @param output   a different array of at least {@code width * height * 3 / 2}
     *                 bytes, receives the rotated frame
     */
    public static native void rotateYuvFrame(int rotation, int width, int height, byte[] input, byte[] output);
}
