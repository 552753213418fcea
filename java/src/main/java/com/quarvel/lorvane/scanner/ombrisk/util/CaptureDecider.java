package com.quarvel.lorvane.scanner.ombrisk.util;

import java.nio.ByteBuffer;
import java.util.Objects;

/**
 * The scanner's capture decision, frame by frame: take a frame when it is
 * sharp, the camera has held still for a few frames, and it shows a page
 * that has not been taken yet. The rules and defaults are those of the
 * folvex tool's {@code scan}, so both decide alike on the same frames.
 *
 * <p>A frame is captured when {@link ImageUtils#isBlurredNative} says sharp,
 * it and the frames before it were each within the signature distance
 * {@code threshold} of their predecessor ({@code steadyFrames} such frames
 * in a row), and it is more than {@code threshold} from the last captured
 * frame. A frame of another size than its predecessor has no distance to it
 * (signatures of different crops are not comparable), which restarts the
 * steady count. The defaults, a threshold of 5 and 2 steady frames, come from
 * the bundled sample sequence: a camera held still moves the signature by 1
 * or 2, two pages differ by 9 or more, shake and refocusing by 20 or more.
 *
 * <p>An instance follows one sequence of frames; its methods may be called
 * from any thread. The bucket distribution and the signature of a frame are
 * taken under one lock shared by every instance in the process (the library
 * keeps the frame of the last distribution call for the signature), so
 * deciders on several threads cannot interleave another frame's distribution
 * between the two. Other code that calls the pair itself should go through
 * {@link #signatureOf}.
 */
public final class CaptureDecider {
    /** Largest signature distance that still counts as holding still, and as the same page. */
    public static final int DEFAULT_THRESHOLD = 5;
    /** Frames in a row that must each be within the threshold of their predecessor. */
    public static final int DEFAULT_STEADY_FRAMES = 2;

    private static final int SIGNATURE_LENGTH = 33;
    private static final Object SCENE_LOCK = new Object();

    /** What to do with a frame. */
    public enum Decision {
        /** The library's verdict says blurred. */
        BLURRED("blurred"),
        /** Sharp, but not yet steady for the required frames. */
        MOVING("moving"),
        /** Sharp, steady and a page not taken yet: take it. */
        CAPTURE("capture"),
        /** Would qualify, but this page was already captured. */
        SAME_PAGE("same page");

        private final String text;

        Decision(String text) {
            this.text = text;
        }

        /** The name the folvex tool gives this decision ("same page", ...). */
        public String text() {
            return text;
        }
    }

    /** The decision on one frame and the measures it rests on. */
    public static final class Step {
        private final boolean blurred;
        private final int distance;
        private final int steadyFrames;
        private final int pageDistance;
        private final Decision decision;

        Step(boolean blurred, int distance, int steadyFrames, int pageDistance, Decision decision) {
            this.blurred = blurred;
            this.distance = distance;
            this.steadyFrames = steadyFrames;
            this.pageDistance = pageDistance;
            this.decision = decision;
        }

        public Decision decision() {
            return decision;
        }

        /** The library's blur verdict on the frame. */
        public boolean blurred() {
            return blurred;
        }

        /** Whether there is a previous frame of the same size to measure the distance to. */
        public boolean hasDistance() {
            return distance >= 0;
        }

        /** Signature distance to the previous frame, 0..100; -1 without one ({@link #hasDistance}). */
        public int distance() {
            return distance;
        }

        /** Frames in a row, ending with this one, within the threshold of their predecessor. */
        public int steadyFrames() {
            return steadyFrames;
        }

        /** Signature distance to the last captured frame; -1 before any capture or after a size change. */
        public int pageDistance() {
            return pageDistance;
        }

        @Override
        public String toString() {
            return decision.text() + " (" + (blurred ? "blurred" : "sharp") + ", distance "
                    + (hasDistance() ? Integer.toString(distance) : "-") + ", steady " + steadyFrames + ")";
        }
    }

    private final int threshold;
    private final int steadyFramesNeeded;
    private final Seen previous = new Seen();
    private final Seen captured = new Seen();
    private int steady;
    private int[] signature = new int[SIGNATURE_LENGTH];
    private byte[] luma;

    /** A decider with the tool's defaults. */
    public CaptureDecider() {
        this(DEFAULT_THRESHOLD, DEFAULT_STEADY_FRAMES);
    }

    /**
     * @param threshold    largest signature distance (0..100) that counts as
     *                     holding still and as the same page
     * @param steadyFrames steady frames in a row needed before a capture, at least 0
     */
    public CaptureDecider(int threshold, int steadyFrames) {
        if (threshold < 0 || threshold > 100) throw new IllegalArgumentException("threshold " + threshold + " is not in 0..100");
        if (steadyFrames < 0) throw new IllegalArgumentException("steady frame count " + steadyFrames + " is negative");
        this.threshold = threshold;
        this.steadyFramesNeeded = steadyFrames;
    }

    /**
     * The decision on the next frame of the sequence.
     *
     * @param frame  grey image or NV21 frame: only its first {@code width * height}
     *               bytes (the luma plane) are read
     * @param width  width in pixels, at least 1
     * @param height height in pixels, at least 1
     * @throws IllegalArgumentException for non-positive sizes or a frame
     *         shorter than {@code width * height}, before anything changes
     */
    public synchronized Step next(byte[] frame, int width, int height) {
        Objects.requireNonNull(frame, "frame");
        checkLumaSize(frame.length, width, height);
        boolean blurred = ImageUtils.isBlurredNative(frame, width, height);
        signature = signatureOf(frame, width, height, signature);
        return decide(blurred, signature, width, height);
    }

    /**
     * The decision on the next frame, given as the planes of a camera image
     * (laid out as {@link Nv21Repacker#repack} describes, and checked as it
     * checks them). Only the luma plane is read: it is copied into an array
     * the decider keeps for the next frame.
     *
     * @throws IllegalArgumentException as {@link Nv21Repacker#repack} throws it
     */
    public synchronized Step next(int width, int height, ByteBuffer y, int yRowStride, ByteBuffer u, ByteBuffer v,
            int uvRowStride, int uvPixelStride) {
        Nv21Repacker.checkPlanes(width, height, y, yRowStride, u, v, uvRowStride, uvPixelStride);
        if (luma == null || luma.length != width * height) luma = new byte[width * height];
        Nv21Repacker.copyLuma(width, height, y, yRowStride, luma);
        return next(luma, width, height);
    }

    /**
     * The 33-entry signature of a frame ({@link ImageUtils#computeSignatureNative}),
     * with its bucket distribution computed first under the lock every
     * decider takes, so no other frame's distribution can come between.
     *
     * @param reuse filled and returned when it has exactly 33 elements
     * @throws IllegalArgumentException for non-positive sizes or a frame
     *         shorter than {@code width * height}
     */
    public static int[] signatureOf(byte[] frame, int width, int height, int[] reuse) {
        Objects.requireNonNull(frame, "frame");
        checkLumaSize(frame.length, width, height);
        int[] result;
        synchronized (SCENE_LOCK) {
            if (ImageUtils.getBucketDistributionNative(frame, width, height) == null) {
                throw new IllegalStateException("the library rejected a " + width + " x " + height + " frame");
            }
            result = ImageUtils.computeSignatureNative(frame, width, height, reuse);
        }
        if (result == null || result.length != SIGNATURE_LENGTH) {
            throw new IllegalStateException("no signature for a " + width + " x " + height + " frame");
        }
        return result;
    }

    /** The rules on one frame's verdict and signature; the state moves on to this frame. */
    Step decide(boolean blurred, int[] frameSignature, int width, int height) {
        int distance = previous.distanceTo(frameSignature, width, height);
        steady = distance >= 0 && distance <= threshold ? steady + 1 : 0;
        int pageDistance = captured.distanceTo(frameSignature, width, height);
        boolean newPage = pageDistance < 0 || pageDistance > threshold;
        Decision decision;
        if (blurred) {
            decision = Decision.BLURRED;
        } else if (steady < steadyFramesNeeded) {
            decision = Decision.MOVING;
        } else if (!newPage) {
            decision = Decision.SAME_PAGE;
        } else {
            decision = Decision.CAPTURE;
        }
        previous.remember(frameSignature, width, height);
        if (decision == Decision.CAPTURE) captured.remember(frameSignature, width, height);
        return new Step(blurred, distance, steady, pageDistance, decision);
    }

    private static void checkLumaSize(int length, int width, int height) {
        if (width <= 0 || height <= 0) {
            throw new IllegalArgumentException("frame size " + width + " x " + height + " is not positive");
        }
        if (length < (long) width * height) {
            throw new IllegalArgumentException("frame has " + length + " bytes, " + width + " x " + height
                    + " needs " + (long) width * height);
        }
    }

    /** A frame the decision compares with: its size and signature. */
    private static final class Seen {
        private boolean valid;
        private int width;
        private int height;
        private final int[] signature = new int[SIGNATURE_LENGTH];

        /** Distance from this frame to a signature, or -1 when there is none or the sizes differ. */
        int distanceTo(int[] other, int otherWidth, int otherHeight) {
            if (!valid || width != otherWidth || height != otherHeight) return -1;
            return ImageUtils.diffSignatureNative(signature, other);
        }

        void remember(int[] newSignature, int newWidth, int newHeight) {
            valid = true;
            width = newWidth;
            height = newHeight;
            System.arraycopy(newSignature, 0, signature, 0, SIGNATURE_LENGTH);
        }
    }
}
