package com.quarvel.lorvane.scanner.ombrisk.util;

/**
 * The scene-change measures written out from their definitions: the central
 * crop of at most 480 x 480 pixels quantised to 16 levels, its histogram and
 * its 33-entry signature.
 */
final class SceneModel {
    private SceneModel() {
    }

    static int cropSize(int side) {
        return Math.min(side, 480);
    }

    static int cropStart(int side) {
        return side < 480 ? 0 : (side - 480) >> 1;
    }

    /** The quantised crop, row-major with a row step of the crop width. */
    static int[] levels(byte[] frame, int width, int height) {
        int cw = cropSize(width);
        int ch = cropSize(height);
        int left = cropStart(width);
        int top = cropStart(height);
        int[] plane = new int[cw * ch];
        for (int y = 0; y < ch; y++) {
            for (int x = 0; x < cw; x++) plane[y * cw + x] = Frames.u8(frame[(top + y) * width + left + x]) >> 4;
        }
        return plane;
    }

    static int[] histogram(byte[] frame, int width, int height) {
        int[] counts = new int[16];
        for (int level : levels(frame, width, height)) counts[level]++;
        return counts;
    }

    static int[] signature(byte[] frame, int width, int height) {
        int cw = cropSize(width);
        int ch = cropSize(height);
        int[] plane = levels(frame, width, height);
        int[] signature = new int[33];
        for (int y = 1; y < ch - 1; y++) {
            for (int x = 1; x < cw - 1; x++) {
                int c = plane[y * cw + x];
                boolean flat = plane[y * cw + x - 1] == c && plane[y * cw + x + 1] == c
                        && plane[(y - 1) * cw + x] == c && plane[(y + 1) * cw + x] == c;
                signature[flat ? 16 + c : c]++;
            }
        }
        signature[32] = (cw - 2) * (ch - 2);
        return signature;
    }

    /** A frame of large patches of a few levels, so that flat and edge pixels both occur. */
    static byte[] patches(int width, int height, int seed) {
        byte[] frame = new byte[width * height];
        byte[] noise = Frames.noise(width * height, seed);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int level = ((x / 5) * 7 + (y / 3) * 3 + seed) % 16;
                // Low bits vary inside a patch without changing its level.
                frame[y * width + x] = (byte) (level << 4 | (noise[y * width + x] & 0x0F));
            }
        }
        return frame;
    }
}
