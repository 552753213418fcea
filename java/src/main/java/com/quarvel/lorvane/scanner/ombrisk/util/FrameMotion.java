package com.quarvel.lorvane.scanner.ombrisk.util;

/**
 * The frame-to-frame cue of the motion capture rule, in plain Java, step
 * for step the library's own integer arithmetic, so a {@link CaptureDecider}
 * reaches the folvex tool's values from the same frame bytes: the frame is
 * read in cells of f x f pixels (f a power of two that brings the longer
 * side to at most 480 cells) on a sparse set of its rows and columns;
 * projections of the window that leaves an eighth of the cells off each
 * side, as scaled differences of neighbouring cell sums; the shift between
 * two frames' projections; and the texture of the cells where the blur
 * verdict looks.
 */
final class FrameMotion {
    /** Most cells along the longer side. */
    static final int SIDE = 480;
    /** Shifts searched on each side, in cells. */
    static final int RANGE = 8;
    /** Frames with larger cells have no profiles. */
    static final int MAX_CELL = 32;
    /** The profiles' middle weighs this much after scaling. */
    static final int SCALE = 1 << 16;
    /** Column bands: rows read in each run (one run every 2 f^2 rows). */
    static final int COLUMN_RUN_ROWS = 2;
    /** Row bands: runs across each half, and the pixels of a run. */
    static final int ROW_RUNS = 2;
    static final int ROW_RUN_BYTES = 32;

    private FrameMotion() {
    }

    /** The smallest power of two that brings both sides, rounded up, to at most {@link #SIDE} cells. */
    static int cellSize(int width, int height) {
        int side = Math.max(width, height);
        int f = 1;
        while (side / f + (side % f != 0 ? 1 : 0) > SIDE) f *= 2;
        return f;
    }

    /** One frame's four projections; reused from frame to frame. */
    static final class Profiles {
        boolean valid;
        int width;
        int height;
        int cell;
        int halfWidth;
        int halfHeight;
        int columns;
        int rows;
        final boolean[] weighed = new boolean[4];
        final int[][] profiles = {new int[SIDE], new int[SIDE], new int[SIDE], new int[SIDE]};
        private final int[] sums = new int[SIDE];

        void compute(byte[] frame, int frameWidth, int frameHeight) {
            int f = cellSize(frameWidth, frameHeight);
            int cellColumns = frameWidth / f;
            int cellRows = frameHeight / f;
            width = frameWidth;
            height = frameHeight;
            cell = f;
            int cx0 = cellColumns / 8;
            int cy0 = cellRows / 8;
            halfWidth = (cellColumns - 2 * cx0) / 2;
            halfHeight = (cellRows - 2 * cy0) / 2;
            valid = halfWidth >= 2 && halfHeight >= 2 && f <= MAX_CELL;
            java.util.Arrays.fill(weighed, false);
            if (!valid) return;
            int x0 = cx0 * f;
            columns = 2 * halfWidth - 1;
            rows = 2 * halfHeight - 1;
            columnBandSums(frame, frameWidth, f, x0, cy0 * f, halfHeight * f, 2 * halfWidth);
            weighed[0] = scaledDifferences(sums, 2 * halfWidth, profiles[0]);
            columnBandSums(frame, frameWidth, f, x0, (cy0 + halfHeight) * f, halfHeight * f, 2 * halfWidth);
            weighed[1] = scaledDifferences(sums, 2 * halfWidth, profiles[1]);
            rowBandSums(frame, frameWidth, f, x0, cy0, 2 * halfHeight, halfWidth);
            weighed[2] = scaledDifferences(sums, 2 * halfHeight, profiles[2]);
            rowBandSums(frame, frameWidth, f, x0 + halfWidth * f, cy0, 2 * halfHeight, halfWidth);
            weighed[3] = scaledDifferences(sums, 2 * halfHeight, profiles[3]);
        }

        /** Runs of {@link #COLUMN_RUN_ROWS} rows every 2 f^2 rows of [y0, y0 + bandRows), per cell column. */
        private void columnBandSums(byte[] frame, int stride, int f, int x0, int y0, int bandRows, int cells) {
            int spacing = 2 * f * f;
            java.util.Arrays.fill(sums, 0, cells, 0);
            for (int start = (spacing - COLUMN_RUN_ROWS) / 2; start + COLUMN_RUN_ROWS <= bandRows; start += spacing) {
                for (int q = 0; q < COLUMN_RUN_ROWS; q++) {
                    int row = (y0 + start + q) * stride + x0;
                    for (int c = 0; c < cells; c++) {
                        int sum = 0;
                        for (int x = 0; x < f; x++) sum += frame[row + c * f + x] & 0xff;
                        sums[c] += sum;
                    }
                }
            }
        }

        /** The even frame rows of each cell row, across runs of words centred in equal shares of the half. */
        private void rowBandSums(byte[] frame, int stride, int f, int x0, int cellRow0, int cellRows, int cells) {
            int runBytes = ROW_RUN_BYTES;
            int bandWidth = cells * f;
            int runs = Math.min(bandWidth / runBytes, ROW_RUNS);
            for (int cy = 0; cy < cellRows; cy++) {
                int sum = 0;
                for (int y = (cellRow0 + cy) * f; y < (cellRow0 + cy + 1) * f; y += 2) {
                    if (runs == 0) {
                        // A band narrower than a run is read whole.
                        for (int x = 0; x < bandWidth; x++) sum += frame[y * stride + x0 + x] & 0xff;
                        continue;
                    }
                    for (int j = 0; j < runs; j++) {
                        int start = y * stride + x0 + (2 * j + 1) * bandWidth / (2 * runs) - runBytes / 2;
                        for (int x = 0; x < runBytes; x++) sum += frame[start + x] & 0xff;
                    }
                }
                sums[cy] = sum;
            }
        }
    }

    /** Differences of neighbouring sums, scaled so their middle weighs {@link #SCALE}; false without weight. */
    static boolean scaledDifferences(int[] sums, int n, int[] out) {
        int count = n - 1;
        for (int i = 0; i < count; i++) out[i] = sums[i + 1] - sums[i];
        if (count - 2 * RANGE < 8) return false;
        long weight = 0;
        for (int i = RANGE; i < count - RANGE; i++) weight += Math.abs(out[i]);
        if (weight == 0) return false;
        long reciprocal = (1L << 48) / weight;
        for (int i = 0; i < count; i++) {
            long d = out[i];
            if (Math.abs(d) > 2 * weight) {
                out[i] = d < 0 ? -2 * SCALE : 2 * SCALE;
            } else {
                out[i] = (int) ((d * reciprocal) >> 32);
            }
        }
        return true;
    }

    /** The cue between two frames; measured is false without comparable profiles. */
    static final class Motion {
        boolean measured;
        boolean offRange;
        int move16;
        int mismatch;
    }

    private static final class Shift {
        boolean measured;
        boolean offRange;
        int shift16;
        int mismatch;
    }

    private static int cost(int[] a, int[] b, int n, int s, int bound, boolean[] whole, int k) {
        int c = 0;
        int i0 = RANGE;
        for (; i0 + 16 <= n - RANGE; i0 += 16) {
            for (int i = i0; i < i0 + 16; i++) c += Math.abs(a[i] - b[i + s]);
            if (c > bound) {
                whole[k] = false;
                return c;
            }
        }
        for (int i = i0; i < n - RANGE; i++) c += Math.abs(a[i] - b[i + s]);
        whole[k] = true;
        return c;
    }

    private static Shift bestShift(int[] a, int[] b, int n) {
        int r = RANGE;
        Shift out = new Shift();
        int[] cost = new int[2 * RANGE + 1];
        boolean[] whole = new boolean[2 * RANGE + 1];
        cost[r] = cost(a, b, n, 0, Integer.MAX_VALUE, whole, r);
        int best = r;
        for (int s = -r; s <= r; s++) {
            if (s == 0) continue;
            cost[s + r] = cost(a, b, n, s, cost[best], whole, s + r);
            if (whole[s + r] && (cost[s + r] < cost[best] || (cost[s + r] == cost[best] && s + r < best))) best = s + r;
        }
        long c0 = cost[best];
        out.measured = true;
        out.shift16 = (best - r) * 16;
        out.mismatch = (int) (c0 * 1000 / (2L * SCALE));
        if (best == 0 || best == 2 * r) {
            out.offRange = true;
            return out;
        }
        for (int k = best - 1; k <= best + 1; k += 2) {
            if (!whole[k]) cost[k] = cost(a, b, n, k - r, Integer.MAX_VALUE, whole, k);
        }
        long before = cost[best - 1];
        long after = cost[best + 1];
        long rise = 2 * (Math.max(before, after) - c0);
        if (rise > 0) out.shift16 += (int) (16 * (before - after) / rise);
        return out;
    }

    static Motion compare(Profiles previous, Profiles current) {
        Motion motion = new Motion();
        if (!previous.valid || !current.valid || previous.width != current.width
                || previous.height != current.height) {
            return motion;
        }
        Shift[] shifts = new Shift[4];
        for (int i = 0; i < 4; i++) {
            shifts[i] = previous.weighed[i] && current.weighed[i]
                    ? bestShift(previous.profiles[i], current.profiles[i], i < 2 ? current.columns : current.rows)
                    : new Shift();
        }
        if ((!shifts[0].measured && !shifts[1].measured) || (!shifts[2].measured && !shifts[3].measured)) {
            return motion;
        }
        int f = current.cell;
        motion.measured = true;
        int largest = 0;
        for (Shift s : shifts) {
            if (!s.measured) continue;
            motion.offRange = motion.offRange || s.offRange;
            motion.mismatch = Math.max(motion.mismatch, s.mismatch);
            largest = Math.max(largest, Math.abs(s.shift16) * f);
        }
        long across = (long) (current.width / f) + current.height / f;
        long turn = 0;
        if (shifts[0].measured && shifts[1].measured) {
            long dx = Math.abs((long) (shifts[0].shift16 - shifts[1].shift16) * f);
            turn = dx * across / (2L * current.halfHeight);
        }
        if (shifts[2].measured && shifts[3].measured) {
            long dy = Math.abs((long) (shifts[2].shift16 - shifts[3].shift16) * f);
            turn = Math.max(turn, dy * across / (2L * current.halfWidth));
        }
        long move = largest + turn;
        motion.move16 = (int) Math.min(move, Integer.MAX_VALUE);
        return motion;
    }

    /**
     * Mean absolute difference of cells two apart, across and down, over the
     * cells that cover the central 256 x 256 pixels, on every other cell row
     * and column and two rows of each such cell, in thousandths of a grey level.
     */
    static int centralTexture(byte[] frame, int frameWidth, int frameHeight) {
        int f = cellSize(frameWidth, frameHeight);
        int cellColumns = frameWidth / f;
        int cellRows = frameHeight / f;
        int side = 256 / f;
        int w = Math.min(side, cellColumns);
        int h = Math.min(side, cellRows);
        if (w < 3 || h < 3) return 0;
        int x0 = (cellColumns - w) / 2;
        int y0 = (cellRows - h) / 2;
        int across = (w + 1) / 2;
        int down = (h + 1) / 2;
        int rowStep = f > 1 ? f / 2 : 1;
        int rowsRead = f > 1 ? 2 : 1;
        int[] above = new int[across];
        int[] here = new int[across];
        long sum = 0;
        for (int j = 0; j < down; j++) {
            java.util.Arrays.fill(here, 0);
            for (int y = 0; y < f; y += rowStep) {
                int row = ((y0 + 2 * j) * f + y) * frameWidth + x0 * f;
                for (int i = 0; i < across; i++) {
                    int cellStart = row + 2 * i * f;
                    for (int x = 0; x < f; x++) here[i] += frame[cellStart + x] & 0xff;
                }
            }
            for (int i = 0; i + 1 < across; i++) sum += Math.abs(here[i + 1] - here[i]);
            if (j > 0) {
                for (int i = 0; i < across; i++) sum += Math.abs(here[i] - above[i]);
            }
            System.arraycopy(here, 0, above, 0, across);
        }
        return (int) (sum * 1000 / ((long) f * rowsRead * across * down));
    }
}
