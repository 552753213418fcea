package com.quarvel.lorvane.scanner.ombrisk.util;

import java.nio.ByteBuffer;

/** Small frames for the tests. */
final class Frames {
    private Frames() {
    }

    static byte[] bytes(int... values) {
        byte[] data = new byte[values.length];
        for (int i = 0; i < values.length; i++) data[i] = (byte) values[i];
        return data;
    }

    /** Bytes that differ from their neighbours and cover 0..255, from a fixed seed. */
    static byte[] noise(int length, int seed) {
        byte[] data = new byte[length];
        int state = seed * 0x9E3779B9 + 1;
        for (int i = 0; i < length; i++) {
            state = state * 1103515245 + 12345;
            data[i] = (byte) (state >>> 23);
        }
        return data;
    }

    /**
     * An NV21 frame made of 2 x 2 blocks: block k (left to right, top to
     * bottom) has luma {@code luma[k]} in all four pixels and the chroma pair
     * ({@code v[k]}, {@code u[k]}).
     */
    static byte[] nv21Blocks(int width, int height, int[] luma, int[] v, int[] u) {
        byte[] frame = new byte[width * height * 3 / 2];
        int blocksPerRow = width / 2;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                frame[y * width + x] = (byte) luma[(y / 2) * blocksPerRow + x / 2];
            }
        }
        for (int k = 0; k < luma.length; k++) {
            int at = width * height + (k / blocksPerRow) * width + 2 * (k % blocksPerRow);
            frame[at] = (byte) v[k];
            frame[at + 1] = (byte) u[k];
        }
        return frame;
    }

    /**
     * A dense NV21 frame's planes as a camera with padded rows and NV21 chroma
     * hands them out: direct read-only buffers, luma and chroma rows {@code
     * stride} bytes apart, the V and U buffers views of one chroma block one
     * byte apart, each buffer ending at its last sample.
     */
    static ByteBuffer[] cameraPlanes(byte[] nv21, int width, int height, int stride) {
        ByteBuffer y = ByteBuffer.allocateDirect((height - 1) * stride + width);
        ByteBuffer chroma = ByteBuffer.allocateDirect((height / 2 - 1) * stride + width);
        for (int row = 0; row < height; row++) {
            y.position(row * stride);
            y.put(nv21, row * width, width);
            if (row < height / 2) {
                chroma.position(row * stride);
                chroma.put(nv21, width * height + row * width, width);
            }
        }
        ByteBuffer v = chroma.duplicate().position(0).limit(chroma.capacity() - 1).asReadOnlyBuffer();
        ByteBuffer u = chroma.duplicate().position(1).asReadOnlyBuffer();
        return new ByteBuffer[] {y.clear().asReadOnlyBuffer(), u, v};
    }

    static int u8(byte b) {
        return b & 0xFF;
    }
}
