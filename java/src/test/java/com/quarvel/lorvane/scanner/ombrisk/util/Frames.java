package com.quarvel.lorvane.scanner.ombrisk.util;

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

    static int u8(byte b) {
        return b & 0xFF;
    }
}
