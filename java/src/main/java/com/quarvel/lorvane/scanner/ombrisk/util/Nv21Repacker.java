package com.quarvel.lorvane.scanner.ombrisk.util;

import java.nio.Buffer;
import java.nio.ByteBuffer;
import java.util.Objects;

/**
 * Repacks a YUV 4:2:0 camera frame given as three planes, the way camera
 * APIs hand them out, into the dense NV21 array that {@link ImageUtils}
 * takes.
 *
 * <p>Each plane is a {@link ByteBuffer} whose samples start at its position:
 * the luma plane with its row stride (pixel stride 1), the two chroma planes
 * with their common row stride and pixel stride. Sample {@code (x, y)} of the
 * luma plane is at {@code y * yRowStride + x}, chroma sample {@code (x, y)} of
 * the half-size U and V planes at {@code y * uvRowStride + x * uvPixelStride}.
 * Buffers may be direct or heap, read-only or not; their positions and limits
 * are left as they were, and each needs only the bytes up to its last sample
 * (a last row shorter than the row stride is fine).
 *
 * <p>The common layouts take bulk copies: luma rows with or without padding,
 * chroma interleaved V, U with pixel stride 2 (the V and U buffers two views
 * of the same memory, U one byte after V, so the V view already holds NV21's
 * chroma rows), any other pixel stride 2, and planar chroma with pixel stride
 * 1. Other pixel strides go sample by sample.
 *
 * <p>Typical use with a camera image:
 * <pre>{@code
 * Image.Plane[] p = image.getPlanes();
 * nv21 = Nv21Repacker.repack(image.getWidth(), image.getHeight(),
 *         p[0].getBuffer(), p[0].getRowStride(),
 *         p[1].getBuffer(), p[2].getBuffer(), p[1].getRowStride(), p[1].getPixelStride(),
 *         nv21);
 * }</pre>
 *
 * <p>The methods keep no state; calls on different threads need different
 * output arrays.
 */
public final class Nv21Repacker {
    private Nv21Repacker() {
    }

    /**
     * The frame as dense NV21: {@code width * height} luma bytes, then
     * {@code height / 2} rows of {@code width / 2} (V, U) pairs.
     *
     * @param width         even frame width in pixels, at least 2
     * @param height        even frame height in pixels, at least 2
     * @param y             the luma plane
     * @param yRowStride    bytes from one luma row to the next, at least {@code width}
     * @param u             the U (Cb) plane
     * @param v             the V (Cr) plane
     * @param uvRowStride   bytes from one chroma row to the next in both chroma planes
     * @param uvPixelStride bytes from one chroma sample to the next in a row, at least 1
     * @param reuse         an array to fill and return when it has exactly
     *                      {@code width * height * 3 / 2} elements; otherwise
     *                      (including {@code null}) a new array is returned and
     *                      {@code reuse} is left untouched
     * @return the NV21 frame
     * @throws IllegalArgumentException naming the problem, before anything is
     *         written: odd or non-positive sizes, a stride too small for the
     *         width, a buffer shorter than the sizes and strides need
     * @throws NullPointerException     when a plane is {@code null}
     */
    public static byte[] repack(int width, int height, ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v,
            int uvRowStride, int uvPixelStride, byte[] reuse) {
        int length = checkPlanes(width, height, y, yRowStride, u, v, uvRowStride, uvPixelStride);
        byte[] out = reuse != null && reuse.length == length ? reuse : new byte[length];
        copyLuma(width, height, y, yRowStride, out);
        copyChroma(width, height, u, v, uvRowStride, uvPixelStride, out, width * height);
        return out;
    }

    /** Checks the arguments of {@link #repack} and returns the NV21 length. */
    static int checkPlanes(int width, int height, ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v,
            int uvRowStride, int uvPixelStride) {
        Objects.requireNonNull(y, "y plane");
        Objects.requireNonNull(u, "u plane");
        Objects.requireNonNull(v, "v plane");
        String size = width + " x " + height;
        if (width <= 0 || height <= 0) throw new IllegalArgumentException("frame size " + size + " is not positive");
        if (width % 2 != 0 || height % 2 != 0) {
            throw new IllegalArgumentException("odd frame size " + size + ": NV21 needs an even width and height");
        }
        long length = (long) width * height * 3 / 2;
        if (length > Integer.MAX_VALUE) throw new IllegalArgumentException("frame size " + size + " is too large");
        if (yRowStride < width) {
            throw new IllegalArgumentException("luma row stride " + yRowStride + " is smaller than the width " + width);
        }
        if (uvPixelStride < 1) {
            throw new IllegalArgumentException("chroma pixel stride " + uvPixelStride + " is less than 1");
        }
        long chromaRow = (long) (width / 2 - 1) * uvPixelStride + 1;
        if (uvRowStride < chromaRow) {
            throw new IllegalArgumentException("chroma row stride " + uvRowStride + " is smaller than a chroma row: "
                    + width / 2 + " samples at pixel stride " + uvPixelStride + " span " + chromaRow + " bytes");
        }
        checkRemaining("y", y, (long) (height - 1) * yRowStride + width, size + " at row stride " + yRowStride);
        String chroma = size + " at row stride " + uvRowStride + ", pixel stride " + uvPixelStride;
        long chromaBytes = (long) (height / 2 - 1) * uvRowStride + chromaRow;
        checkRemaining("u", u, chromaBytes, chroma);
        checkRemaining("v", v, chromaBytes, chroma);
        return (int) length;
    }

    private static void checkRemaining(String plane, ByteBuffer buffer, long needed, String layout) {
        if (buffer.remaining() < needed) {
            throw new IllegalArgumentException(plane + " plane has " + buffer.remaining() + " bytes, " + layout
                    + " needs " + needed);
        }
    }

    /** The luma plane into the first {@code width * height} bytes of {@code out}; arguments checked. */
    static void copyLuma(int width, int height, ByteBuffer y, int yRowStride, byte[] out) {
        ByteBuffer src = y.duplicate();
        int start = y.position();
        if (yRowStride == width) {
            at(src, start).get(out, 0, width * height);
            return;
        }
        for (int row = 0; row < height; row++) at(src, start + row * yRowStride).get(out, row * width, width);
    }

    private static void copyChroma(int width, int height, ByteBuffer u, ByteBuffer v, int rowStride,
            int pixelStride, byte[] out, int offset) {
        ByteBuffer us = u.duplicate();
        ByteBuffer vs = v.duplicate();
        int uStart = u.position();
        int vStart = v.position();
        int pairs = width / 2;
        int rows = height / 2;
        if (pixelStride == 2) {
            // Each V row spans width - 1 bytes with the row's other samples
            // in between; copied whole, they land on NV21's V positions. The
            // bytes between are the U samples when U is the same memory one
            // byte on; otherwise they are replaced from the U rows.
            boolean interleaved = isShiftedByOne(vs, vStart, us, uStart, (rows - 1) * rowStride + width - 2);
            byte[] uRow = interleaved ? null : new byte[width - 1];
            for (int row = 0; row < rows; row++) {
                int at = offset + row * width;
                at(vs, vStart + row * rowStride).get(out, at, width - 1);
                if (interleaved) {
                    out[at + width - 1] = us.get(uStart + row * rowStride + width - 2);
                } else {
                    at(us, uStart + row * rowStride).get(uRow, 0, width - 1);
                    for (int i = 0; i < pairs; i++) out[at + 2 * i + 1] = uRow[2 * i];
                }
            }
        } else if (pixelStride == 1) {
            byte[] uRow = new byte[pairs];
            byte[] vRow = new byte[pairs];
            for (int row = 0; row < rows; row++) {
                at(us, uStart + row * rowStride).get(uRow, 0, pairs);
                at(vs, vStart + row * rowStride).get(vRow, 0, pairs);
                int at = offset + row * width;
                for (int i = 0; i < pairs; i++) {
                    out[at + 2 * i] = vRow[i];
                    out[at + 2 * i + 1] = uRow[i];
                }
            }
        } else {
            for (int row = 0; row < rows; row++) {
                int at = offset + row * width;
                int uAt = uStart + row * rowStride;
                int vAt = vStart + row * rowStride;
                for (int i = 0; i < pairs; i++) {
                    out[at + 2 * i] = vs.get(vAt + i * pixelStride);
                    out[at + 2 * i + 1] = us.get(uAt + i * pixelStride);
                }
            }
        }
    }

    /**
     * Whether the {@code count} bytes of {@code u} from {@code uStart} equal
     * those of {@code v} one byte after {@code vStart}: then V's bytes
     * between its samples are the U samples, whether or not the two share
     * memory. Java cannot tell where a direct buffer's memory is, and
     * comparing (one vectorised pass on HotSpot) costs less than moving each
     * U sample. Moves the positions of the two buffers, which are the
     * caller's duplicates.
     */
    private static boolean isShiftedByOne(ByteBuffer v, int vStart, ByteBuffer u, int uStart, int count) {
        if (count <= 0) return true;
        int vLimit = v.limit();
        int uLimit = u.limit();
        ((Buffer) v).limit(vStart + 1 + count);
        ((Buffer) u).limit(uStart + count);
        boolean same = at(v, vStart + 1).equals(at(u, uStart));
        ((Buffer) v).limit(vLimit);
        ((Buffer) u).limit(uLimit);
        return same;
    }

    // Through Buffer: ByteBuffer.position(int) returning ByteBuffer is missing
    // on older runtimes (Java 8, older Android), where such calls fail to link.
    private static ByteBuffer at(ByteBuffer buffer, int position) {
        ((Buffer) buffer).position(position);
        return buffer;
    }
}
