package com.quarvel.lorvane.scanner.ombrisk.util;

/**
 * The frame-to-frame cue of the motion capture rule, in plain Java, step
 * for step the library's own integer arithmetic, so a {@link CaptureDecider}
 * reaches the folvex tool's values from the bytes that
 * {@link ImageUtils#downsampleImageNative} gives: projections of the
 * downsampled frame's window (an eighth left off each side) as differences
 * of neighbouring sums, the shift between two frames' projections, and the
 * texture of the window where the blur verdict looks.
 */
final class FrameMotion {
    /** Longest side of the downsampled frame. */
    static final int SIDE = 480;
    /** Shifts searched on each side, in downsampled pixels. */
    static final int RANGE = 8;

    private FrameMotion() {
    }

    /** The smallest power of two that brings both sides, rounded up, to at most {@link #SIDE}. */
    static int downsampleFactor(int width, int height) {
        int side = Math.max(width, height);
        int factor = 1;
        while (side / factor + (side % factor != 0 ? 1 : 0) > SIDE) factor *= 2;
        return factor;
    }

    /** Output side of the downsampling: size / factor rounded up. */
    static int downsampledSize(int size, int factor) {
        return size / factor + (size % factor != 0 ? 1 : 0);
    }

    /** One frame's four projections; reused from frame to frame. */
    static final class Profiles {
        boolean valid;
        int smallWidth;
        int smallHeight;
        int halfWidth;
        int halfHeight;
        int columns;
        int rows;
        final int[] top = new int[SIDE];
        final int[] bottom = new int[SIDE];
        final int[] left = new int[SIDE];
        final int[] right = new int[SIDE];
        private final int[] sumsTop = new int[SIDE];
        private final int[] sumsBottom = new int[SIDE];
        private final int[] sumsLeft = new int[SIDE];
        private final int[] sumsRight = new int[SIDE];

        void compute(byte[] small, int width, int height) {
            smallWidth = width;
            smallHeight = height;
            int x0 = width / 8;
            int y0 = height / 8;
            halfWidth = (width - 2 * x0) / 2;
            halfHeight = (height - 2 * y0) / 2;
            valid = halfWidth >= 2 && halfHeight >= 2 && width <= SIDE && height <= SIDE;
            if (!valid) return;
            int w = 2 * halfWidth;
            int h = 2 * halfHeight;
            java.util.Arrays.fill(sumsTop, 0);
            java.util.Arrays.fill(sumsBottom, 0);
            for (int y = 0; y < h; y++) {
                int row = (y0 + y) * width + x0;
                int[] cols = y < halfHeight ? sumsTop : sumsBottom;
                int leftSum = 0;
                int rightSum = 0;
                for (int x = 0; x < halfWidth; x++) {
                    int v = small[row + x] & 0xff;
                    cols[x] += v;
                    leftSum += v;
                }
                for (int x = halfWidth; x < w; x++) {
                    int v = small[row + x] & 0xff;
                    cols[x] += v;
                    rightSum += v;
                }
                sumsLeft[y] = leftSum;
                sumsRight[y] = rightSum;
            }
            columns = w - 1;
            rows = h - 1;
            differences(sumsTop, w, top);
            differences(sumsBottom, w, bottom);
            differences(sumsLeft, h, left);
            differences(sumsRight, h, right);
        }

        private static void differences(int[] sums, int n, int[] out) {
            for (int i = 0; i + 1 < n; i++) out[i] = sums[i + 1] - sums[i];
        }
    }

    /** The motion between two frames' profiles. */
    static final class Motion {
        final boolean measured;
        final boolean offRange;
        final int move16;
        final int mismatch;

        Motion(boolean measured, boolean offRange, int move16, int mismatch) {
            this.measured = measured;
            this.offRange = offRange;
            this.move16 = move16;
            this.mismatch = mismatch;
        }
    }

    private static final Motion NONE = new Motion(false, false, 0, 0);

    /** Best shift of b against a: {measured 0/1, offRange 0/1, shift16, mismatch}. */
    private static int[] bestShift(int[] a, int[] b, int n) {
        int r = RANGE;
        if (n - 2 * r < 8) return null;
        long sa = 0;
        long sb = 0;
        for (int i = r; i < n - r; i++) {
            sa += Math.abs(a[i]);
            sb += Math.abs(b[i]);
        }
        if (sa == 0 || sb == 0) return null;
        long[] cost = new long[2 * RANGE + 1];
        int best = 0;
        for (int s = -r; s <= r; s++) {
            long c = 0;
            for (int i = r; i < n - r; i++) c += Math.abs(a[i] * sb - b[i + s] * sa);
            cost[s + r] = c;
            if (c < cost[best]) best = s + r;
        }
        long c0 = cost[best];
        int[] out = {1, 0, (best - r) * 16, (int) (c0 * 1000 / (2 * sa * sb))};
        if (best == 0 || best == 2 * r) {
            out[1] = 1;
            return out;
        }
        long before = cost[best - 1];
        long after = cost[best + 1];
        long rise = 2 * (Math.max(before, after) - c0);
        if (rise > 0) out[2] += (int) (16 * (before - after) / rise);
        return out;
    }

    static Motion compare(Profiles previous, Profiles current, int factor) {
        if (!previous.valid || !current.valid || previous.smallWidth != current.smallWidth
                || previous.smallHeight != current.smallHeight) {
            return NONE;
        }
        int[][] shifts = {bestShift(previous.top, current.top, current.columns),
            bestShift(previous.bottom, current.bottom, current.columns),
            bestShift(previous.left, current.left, current.rows),
            bestShift(previous.right, current.right, current.rows)};
        // A band with nothing in it says nothing; a column band and a row band must say the move.
        if ((shifts[0] == null && shifts[1] == null) || (shifts[2] == null && shifts[3] == null)) return NONE;
        boolean offRange = false;
        int mismatch = 0;
        int largest = 0;
        for (int[] s : shifts) {
            if (s == null) continue;
            offRange |= s[1] != 0;
            mismatch = Math.max(mismatch, s[3]);
            largest = Math.max(largest, Math.abs(s[2]) * factor);
        }
        long across = (long) current.smallWidth + current.smallHeight;
        long turn = 0;
        if (shifts[0] != null && shifts[1] != null) {
            long dx = Math.abs((long) (shifts[0][2] - shifts[1][2]) * factor);
            turn = dx * across / (2L * current.halfHeight);
        }
        if (shifts[2] != null && shifts[3] != null) {
            long dy = Math.abs((long) (shifts[2][2] - shifts[3][2]) * factor);
            turn = Math.max(turn, dy * across / (2L * current.halfWidth));
        }
        return new Motion(true, offRange, (int) Math.min(largest + turn, Integer.MAX_VALUE), mismatch);
    }

    /** Mean absolute difference of pixels two apart, across and down, over the central 256 x 256 frame pixels, in thousandths. */
    static int centralTexture(byte[] small, int width, int height, int factor) {
        int side = 256 / factor;
        int w = Math.min(side, width);
        int h = Math.min(side, height);
        if (w < 3 || h < 3) return 0;
        int x0 = (width - w) / 2;
        int y0 = (height - h) / 2;
        long sum = 0;
        for (int y = 0; y < h; y++) {
            int row = (y0 + y) * width + x0;
            for (int x = 0; x + 2 < w; x++) sum += Math.abs((small[row + x + 2] & 0xff) - (small[row + x] & 0xff));
            if (y + 2 < h) {
                int below = row + 2 * width;
                for (int x = 0; x < w; x++) sum += Math.abs((small[below + x] & 0xff) - (small[row + x] & 0xff));
            }
        }
        return (int) (sum * 1000 / ((long) w * h));
    }
}
