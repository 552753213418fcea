package com.quarvel.lorvane.scanner.ombrisk.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

/** Camera planes laid out as devices lay them out, against NV21 built straight from the samples. */
class Nv21RepackerTest {
    /** Where the chroma samples sit. */
    enum Chroma {
        /** One block V, U, V, U...: the V and U buffers are views of it one byte apart (NV21 in memory). */
        VU_SHARED,
        /** One block U, V, U, V...: U first (NV12 in memory). */
        UV_SHARED,
        /** Two buffers of their own, each sample every pixel stride, other bytes unrelated. */
        SEPARATE,
    }

    enum Memory { HEAP, HEAP_READ_ONLY, DIRECT, DIRECT_READ_ONLY }

    /**
     * A frame of noise samples and its planes. {@code trimmed}: each buffer
     * ends at its last sample, not at the end of a full last row. {@code
     * prefix}: bytes in front of each plane, which starts at the buffer's
     * position.
     */
    static final class Frame {
        final int width;
        final int height;
        final byte[] luma;
        final byte[] vSamples;
        final byte[] uSamples;
        final int yRowStride;
        final int uvRowStride;
        final int uvPixelStride;
        final ByteBuffer y;
        final ByteBuffer u;
        final ByteBuffer v;

        Frame(int width, int height, int yRowStride, int uvRowStride, int uvPixelStride, Chroma chroma, Memory memory,
                boolean trimmed, int prefix, int seed) {
            this.width = width;
            this.height = height;
            this.yRowStride = yRowStride;
            this.uvRowStride = uvRowStride;
            this.uvPixelStride = uvPixelStride;
            int pairs = width / 2;
            int rows = height / 2;
            luma = Frames.noise(width * height, seed);
            vSamples = Frames.noise(pairs * rows, seed + 1);
            uSamples = Frames.noise(pairs * rows, seed + 2);

            int yLength = trimmed ? (height - 1) * yRowStride + width : height * yRowStride;
            byte[] yBlock = Frames.noise(prefix + yLength, seed + 3);
            for (int row = 0; row < height; row++) {
                System.arraycopy(luma, row * width, yBlock, prefix + row * yRowStride, width);
            }
            y = buffer(yBlock, memory, prefix, yLength);

            int uvLength = trimmed ? (rows - 1) * uvRowStride + (pairs - 1) * uvPixelStride + 1 : rows * uvRowStride;
            if (chroma == Chroma.SEPARATE) {
                byte[] vBlock = Frames.noise(prefix + uvLength, seed + 4);
                byte[] uBlock = Frames.noise(prefix + uvLength, seed + 5);
                place(vBlock, prefix, vSamples);
                place(uBlock, prefix, uSamples);
                v = buffer(vBlock, memory, prefix, uvLength);
                u = buffer(uBlock, memory, prefix, uvLength);
            } else {
                byte[] block = Frames.noise(prefix + uvLength + 1, seed + 4);
                boolean vFirst = chroma == Chroma.VU_SHARED;
                place(block, prefix + (vFirst ? 0 : 1), vSamples);
                place(block, prefix + (vFirst ? 1 : 0), uSamples);
                ByteBuffer whole = buffer(block, memory, 0, block.length);
                v = view(whole, prefix + (vFirst ? 0 : 1), uvLength);
                u = view(whole, prefix + (vFirst ? 1 : 0), uvLength);
            }
        }

        private void place(byte[] block, int start, byte[] samples) {
            for (int row = 0; row < height / 2; row++) {
                for (int i = 0; i < width / 2; i++) {
                    block[start + row * uvRowStride + i * uvPixelStride] = samples[row * (width / 2) + i];
                }
            }
        }

        private static ByteBuffer buffer(byte[] block, Memory memory, int position, int length) {
            ByteBuffer buffer;
            if (memory == Memory.DIRECT || memory == Memory.DIRECT_READ_ONLY) {
                buffer = ByteBuffer.allocateDirect(block.length);
                buffer.put(block);
            } else {
                buffer = ByteBuffer.wrap(block);
            }
            if (memory == Memory.HEAP_READ_ONLY || memory == Memory.DIRECT_READ_ONLY) buffer = buffer.asReadOnlyBuffer();
            return view(buffer, position, length);
        }

        /** A buffer over the same memory whose position is {@code start} and whose limit ends the plane. */
        private static ByteBuffer view(ByteBuffer memory, int start, int length) {
            ByteBuffer view = memory.duplicate();
            view.limit(start + length).position(start);
            return view;
        }

        /** NV21 written out from the samples. */
        byte[] expected() {
            byte[] nv21 = new byte[width * height * 3 / 2];
            System.arraycopy(luma, 0, nv21, 0, width * height);
            for (int k = 0; k < vSamples.length; k++) {
                nv21[width * height + 2 * k] = vSamples[k];
                nv21[width * height + 2 * k + 1] = uSamples[k];
            }
            return nv21;
        }

        byte[] repack(byte[] reuse) {
            return Nv21Repacker.repack(width, height, y, yRowStride, u, v, uvRowStride, uvPixelStride, reuse);
        }
    }

    private static Object[] layout(String name, int width, int height, int yRowStride, int uvRowStride,
            int uvPixelStride, Chroma chroma, Memory memory, boolean trimmed, int prefix) {
        return new Object[] {name, new Frame(width, height, yRowStride, uvRowStride, uvPixelStride, chroma, memory,
                trimmed, prefix, width + height + uvPixelStride)};
    }

    static List<Object[]> layouts() {
        return List.of(
                layout("dense NV21, direct read-only", 640, 480, 640, 640, 2, Chroma.VU_SHARED,
                        Memory.DIRECT_READ_ONLY, true, 0),
                layout("rows padded to 64, NV21, direct read-only", 600, 400, 640, 640, 2, Chroma.VU_SHARED,
                        Memory.DIRECT_READ_ONLY, true, 0),
                layout("rows padded, NV21, full last rows", 176, 144, 192, 192, 2, Chroma.VU_SHARED,
                        Memory.DIRECT, false, 0),
                layout("NV21 inside a larger buffer", 64, 48, 80, 80, 2, Chroma.VU_SHARED, Memory.HEAP, true, 13),
                layout("NV21, heap read-only", 64, 48, 64, 64, 2, Chroma.VU_SHARED, Memory.HEAP_READ_ONLY, true, 0),
                layout("dense NV12 (U first)", 320, 240, 320, 320, 2, Chroma.UV_SHARED, Memory.DIRECT_READ_ONLY,
                        true, 0),
                layout("padded NV12", 100, 60, 128, 128, 2, Chroma.UV_SHARED, Memory.DIRECT, true, 3),
                layout("pixel stride 2, planes of their own", 96, 64, 96, 96, 2, Chroma.SEPARATE, Memory.DIRECT,
                        true, 0),
                layout("planar, dense", 320, 240, 320, 160, 1, Chroma.SEPARATE, Memory.DIRECT_READ_ONLY, true, 0),
                layout("planar, padded rows", 300, 200, 320, 160, 1, Chroma.SEPARATE, Memory.DIRECT, true, 0),
                layout("planar, heap, full last rows", 64, 32, 64, 40, 1, Chroma.SEPARATE, Memory.HEAP, false, 7),
                layout("pixel stride 3", 42, 20, 48, 64, 3, Chroma.SEPARATE, Memory.HEAP, true, 0),
                layout("pixel stride 4, direct", 40, 10, 40, 80, 4, Chroma.SEPARATE, Memory.DIRECT_READ_ONLY, true, 5),
                layout("smallest frame, NV21", 2, 2, 2, 2, 2, Chroma.VU_SHARED, Memory.DIRECT_READ_ONLY, true, 0),
                layout("smallest frame, planar", 2, 2, 2, 1, 1, Chroma.SEPARATE, Memory.HEAP, true, 0));
    }

    @TestFactory
    Stream<DynamicTest> everyLayoutGivesTheSamples() {
        return layouts().stream().map(c -> DynamicTest.dynamicTest((String) c[0], () -> {
            Frame frame = (Frame) c[1];
            int[] positions = {frame.y.position(), frame.u.position(), frame.v.position()};
            int[] limits = {frame.y.limit(), frame.u.limit(), frame.v.limit()};
            byte[] reuse = new byte[frame.width * frame.height * 3 / 2];
            Arrays.fill(reuse, (byte) 0x5A);
            byte[] nv21 = frame.repack(reuse);
            assertSame(reuse, nv21, "the caller's array");
            assertArrayEquals(frame.expected(), nv21);
            assertArrayEquals(positions, new int[] {frame.y.position(), frame.u.position(), frame.v.position()});
            assertArrayEquals(limits, new int[] {frame.y.limit(), frame.u.limit(), frame.v.limit()});
        }));
    }

    @Test
    void interleavedLookalikesThatDifferInOneSampleAreNotTakenAsOne() {
        // Two buffers holding copies of one NV21 chroma block, so that the U
        // buffer looks like the V buffer one byte on, except at one U sample:
        // the first one, or the last that the V buffer's bytes would supply.
        int width = 48;
        int height = 16;
        int stride = 56;
        Frame shared = new Frame(width, height, width, stride, 2, Chroma.VU_SHARED, Memory.HEAP, true, 0, 9);
        int[] changed = {0, (height / 2 - 1) * stride + width - 4};
        for (int at : changed) {
            byte[] vBytes = new byte[shared.v.remaining()];
            byte[] uBytes = new byte[shared.u.remaining()];
            shared.v.duplicate().get(vBytes);
            shared.u.duplicate().get(uBytes);
            uBytes[at] ^= 0x40;
            ByteBuffer v = ByteBuffer.allocateDirect(vBytes.length).put(vBytes).flip().asReadOnlyBuffer();
            ByteBuffer u = ByteBuffer.allocateDirect(uBytes.length).put(uBytes).flip().asReadOnlyBuffer();
            byte[] expected = shared.expected();
            int row = at / stride;
            int pair = (at % stride) / 2;
            expected[width * height + row * width + 2 * pair + 1] ^= 0x40;
            byte[] nv21 = Nv21Repacker.repack(width, height, shared.y, width, u, v, stride, 2, null);
            assertArrayEquals(expected, nv21, "U sample at byte " + at);
        }
    }

    @Test
    void anArrayOfAnotherLengthIsNotReused() {
        Frame frame = new Frame(8, 4, 8, 8, 2, Chroma.VU_SHARED, Memory.HEAP, true, 0, 1);
        byte[] longer = new byte[8 * 4 * 3 / 2 + 1];
        byte[] nv21 = frame.repack(longer);
        assertNotSame(longer, nv21);
        assertArrayEquals(new byte[longer.length], longer, "left untouched");
        assertArrayEquals(frame.expected(), nv21);
        assertArrayEquals(frame.expected(), frame.repack(null));
    }

    /** A bad call: its arguments and the words its message must contain. */
    private static Object[] bad(String message, int width, int height, int yRowStride, int uvRowStride,
            int uvPixelStride, int yLength, int uLength, int vLength) {
        return new Object[] {message, width, height, yRowStride, uvRowStride, uvPixelStride, yLength, uLength, vLength};
    }

    @Test
    void badArgumentsAreNamedBeforeAnythingIsWritten() {
        // A good call for 8 x 4 with pixel stride 2: luma 10 x 4 minus the last
        // row's padding (38 bytes), chroma rows of 8 minus one byte (15).
        Object[][] cases = {
            bad("odd frame size 7 x 4", 7, 4, 10, 8, 2, 38, 15, 15),
            bad("odd frame size 8 x 3", 8, 3, 10, 8, 2, 38, 15, 15),
            bad("frame size 0 x 4 is not positive", 0, 4, 10, 8, 2, 38, 15, 15),
            bad("frame size 8 x -2 is not positive", 8, -2, 10, 8, 2, 38, 15, 15),
            bad("frame size 65536 x 65536 is too large", 65536, 65536, 65536, 65536, 2, 38, 15, 15),
            bad("luma row stride 6 is smaller than the width 8", 8, 4, 6, 8, 2, 38, 15, 15),
            bad("chroma row stride 6 is smaller than a chroma row: 4 samples at pixel stride 2 span 7 bytes",
                    8, 4, 10, 6, 2, 38, 15, 15),
            bad("chroma row stride 3 is smaller than a chroma row: 4 samples at pixel stride 1 span 4 bytes",
                    8, 4, 10, 3, 1, 38, 15, 15),
            bad("chroma pixel stride 0 is less than 1", 8, 4, 10, 8, 0, 38, 15, 15),
            bad("y plane has 37 bytes, 8 x 4 at row stride 10 needs 38", 8, 4, 10, 8, 2, 37, 15, 15),
            bad("u plane has 14 bytes, 8 x 4 at row stride 8, pixel stride 2 needs 15", 8, 4, 10, 8, 2, 38, 14, 15),
            bad("v plane has 14 bytes, 8 x 4 at row stride 8, pixel stride 2 needs 15", 8, 4, 10, 8, 2, 38, 15, 14),
            bad("u plane has 11 bytes, 8 x 4 at row stride 8, pixel stride 1 needs 12", 8, 4, 10, 8, 1, 38, 11, 12),
        };
        // The same frame sizes with good planes work, so each failure is the named one.
        byte[] good = Nv21Repacker.repack(8, 4, ByteBuffer.allocate(38), 10, ByteBuffer.allocate(15),
                ByteBuffer.allocate(15), 8, 2, null);
        assertEquals(48, good.length);
        for (Object[] c : cases) {
            byte[] out = new byte[48];
            Arrays.fill(out, (byte) 0x77);
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                    () -> Nv21Repacker.repack((int) c[1], (int) c[2], ByteBuffer.allocateDirect((int) c[6]), (int) c[3],
                            ByteBuffer.allocateDirect((int) c[7]), ByteBuffer.allocateDirect((int) c[8]), (int) c[4],
                            (int) c[5], out), (String) c[0]);
            assertTrue(e.getMessage().startsWith((String) c[0]), "message \"" + e.getMessage() + "\" for " + c[0]);
            byte[] untouched = new byte[48];
            Arrays.fill(untouched, (byte) 0x77);
            assertArrayEquals(untouched, out, c[0] + ": output written");
        }
        ByteBuffer plane = ByteBuffer.allocate(64);
        assertThrows(NullPointerException.class, () -> Nv21Repacker.repack(8, 4, null, 8, plane, plane, 8, 2, null));
        assertThrows(NullPointerException.class, () -> Nv21Repacker.repack(8, 4, plane, 8, null, plane, 8, 2, null));
        assertThrows(NullPointerException.class, () -> Nv21Repacker.repack(8, 4, plane, 8, plane, null, 8, 2, null));
    }
}
