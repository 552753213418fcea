package com.quarvel.lorvane.scanner.ombrisk.util;

/**
 * The colour steps of the conversions, written out from their formulas, to
 * give expected values for frames too irregular to work out by hand.
 */
final class Yuv {
    private Yuv() {
    }

    /** Clamped 18-bit red, green and blue of luma l and chroma pair (v, u). */
    static int[] rgb18(int l, int v, int u) {
        int y = Math.max(l - 16, 0) * 1192;
        int vv = v - 128;
        int uu = u - 128;
        int[] rgb = {y + 1634 * vv, y - 833 * vv - 400 * uu, y + 2066 * uu};
        for (int i = 0; i < 3; i++) rgb[i] = Math.min(Math.max(rgb[i], 0), 262143);
        return rgb;
    }

    static int argb(int l, int v, int u) {
        int[] c = rgb18(l, v, u);
        return 0xFF000000 | (c[0] >> 10) << 16 | (c[1] >> 10) << 8 | (c[2] >> 10);
    }

    static int rgb565(int l, int v, int u) {
        int[] c = rgb18(l, v, u);
        return (c[0] >> 13) << 11 | (c[1] >> 12) << 5 | (c[2] >> 13);
    }

    static int luma(int r, int g, int b) {
        return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    }

    /** One pixel's quarter-scale share of its block's V. */
    static int vShare(int r, int g, int b) {
        return ((112 * r - 94 * g - 18 * b + 128) >> 10) + 32;
    }

    static int uShare(int r, int g, int b) {
        return ((-38 * r - 74 * g + 112 * b + 128) >> 10) + 32;
    }
}
