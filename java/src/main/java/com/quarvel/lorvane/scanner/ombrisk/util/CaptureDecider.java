package com.quarvel.lorvane.scanner.ombrisk.util;

import java.nio.ByteBuffer;
import java.util.Objects;

/**
 * The scanner's capture decision, frame by frame: take each page once, at a
 * sharp frame of a settled page. The rules and defaults are those of the
 * folvex tool's {@code scan}, so both decide alike on the same frames.
 *
 * <p>The default rule, {@link Rule#MOTION}: the page's move since the
 * previous frame is estimated from projections of a window of the frame,
 * read on a sparse set of its rows and columns, in plain Java with the
 * library's integer arithmetic. A frame is still when the page moved at
 * most one pixel; a frame is captured when {@link ImageUtils#isBlurredNative}
 * says sharp (or a still page's centre has no texture for the verdict to
 * judge: a blank page), it ends
 * {@code steadyFrames} still frames in a row (3), and no page has been taken
 * since the last page turn. A capture disarms the decision; another page
 * coming in (the projections no longer match, or the best shift lies at the
 * end of the search range) arms it again. It takes no signature, so its
 * steps have no signature distances.
 *
 * <p>The first rule, {@link Rule#SIGNATURE}: a frame is captured when the
 * verdict says sharp, it and the frames before it were each within the
 * signature distance {@code threshold} of their predecessor
 * ({@code steadyFrames} such frames in a row), and it is more than
 * {@code threshold} from the last captured frame. A frame of another size
 * than its predecessor has no distance to it, which restarts the steady
 * count. Its defaults, a threshold of 5 and 2 steady frames, come from the
 * bundled sample sequence.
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
    /** {@link Rule#SIGNATURE}: largest signature distance that still counts as holding still, and as the same page. */
    public static final int DEFAULT_THRESHOLD = 5;
    /** {@link Rule#SIGNATURE}: frames in a row that must each be within the threshold of their predecessor. */
    public static final int DEFAULT_STEADY_FRAMES = 2;
    /** {@link Rule#MOTION}: still frames in a row that settle a page. */
    public static final int DEFAULT_STILL_FRAMES = 3;
    /** {@link Rule#MOTION}: the largest move, in sixteenths of a pixel, of a still frame. */
    public static final int STILL_MOVE16 = 16;

    private static final int STILL_MISMATCH_LOW = 250;
    private static final int STILL_MISMATCH_HIGH = 450;
    private static final int MISMATCH_HISTORY = 32;
    private static final int TURN_MISMATCH = 600;
    private static final int BLANK_TEXTURE = 8000;

    private static final int SIGNATURE_LENGTH = 33;
    private static final Object SCENE_LOCK = new Object();

    /** How the decision tells a still frame and a new page. */
    public enum Rule {
        /** Signature distances between frames and to the last capture (the first rule). */
        SIGNATURE("signature"),
        /** The page's move between frames; a capture holds until a page turn (the default). */
        MOTION("motion");

        private final String text;

        Rule(String text) {
            this.text = text;
        }

        /** The name the folvex tool's {@code --rule} gives it. */
        public String text() {
            return text;
        }
    }

    /** What to do with a frame. */
    public enum Decision {
        /** The library's verdict says blurred (motion: unless a still page has no texture to judge). */
        BLURRED("blurred"),
        /** Sharp, but not yet steady for the required frames (signature), or moved since the previous frame (motion). */
        MOVING("moving"),
        /** Sharp, steady and a page not taken yet: take it. */
        CAPTURE("capture"),
        /** This page was already captured. */
        SAME_PAGE("same page"),
        /** Motion: no move measured yet (the first frame), still but not yet for the required frames, or focusing. */
        NOT_SETTLED("not settled");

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
        private final int move16;
        private final int mismatch;
        private final boolean offRange;
        private final int texture;

        Step(boolean blurred, int distance, int steadyFrames, int pageDistance, Decision decision) {
            this(blurred, distance, steadyFrames, pageDistance, decision, -1, -1, false, 0);
        }

        Step(boolean blurred, int distance, int steadyFrames, int pageDistance, Decision decision, int move16,
                int mismatch, boolean offRange, int texture) {
            this.blurred = blurred;
            this.distance = distance;
            this.steadyFrames = steadyFrames;
            this.pageDistance = pageDistance;
            this.decision = decision;
            this.move16 = move16;
            this.mismatch = mismatch;
            this.offRange = offRange;
            this.texture = texture;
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

        /** Signature distance to the previous frame, 0..100; -1 without one ({@link #hasDistance}) and for the motion rule. */
        public int distance() {
            return distance;
        }

        /**
         * Frames in a row, ending with this one, within the threshold of their
         * predecessor (signature), or still frames in a row (motion).
         */
        public int steadyFrames() {
            return steadyFrames;
        }

        /** Motion: the page's move since the previous frame in sixteenths of a pixel; -1 when not measured. */
        public int moveSixteenths() {
            return move16;
        }

        /** Motion: per mille of the projections the best shift leaves unmatched; -1 when not measured. */
        public int mismatch() {
            return mismatch;
        }

        /** Motion: the best shift lay at the end of the search range. */
        public boolean offRange() {
            return offRange;
        }

        /** Motion: texture of the frame's centre, in thousandths of a grey level. */
        public int texture() {
            return texture;
        }

        /** Signature distance to the last captured frame; -1 before any capture, after a size change and for the motion rule. */
        public int pageDistance() {
            return pageDistance;
        }

        @Override
        public String toString() {
            return decision.text() + " (" + (blurred ? "blurred" : "sharp") + ", distance "
                    + (hasDistance() ? Integer.toString(distance) : "-") + ", steady " + steadyFrames + ")";
        }
    }

    private final Rule rule;
    private final int threshold;
    private final int steadyFramesNeeded;
    private final FrameMotion.Profiles[] profiles = {new FrameMotion.Profiles(), new FrameMotion.Profiles()};
    private int currentProfiles;
    private boolean armed = true;
    private int previousTexture;
    private final int[] mismatches = new int[MISMATCH_HISTORY];
    private int mismatchNext;
    private int mismatchHeld;
    private final Seen previous = new Seen();
    private final Seen captured = new Seen();
    private int steady;
    private int[] signature = new int[SIGNATURE_LENGTH];
    private byte[] luma;

    /** A decider with the tool's defaults: the motion rule, 3 still frames. */
    public CaptureDecider() {
        this(Rule.MOTION, DEFAULT_THRESHOLD, DEFAULT_STILL_FRAMES);
    }

    /**
     * A decider by the first rule, {@link Rule#SIGNATURE}, for callers that rely on it.
     *
     * @param threshold    largest signature distance (0..100) that counts as
     *                     holding still and as the same page
     * @param steadyFrames steady frames in a row needed before a capture, at least 0
     */
    public CaptureDecider(int threshold, int steadyFrames) {
        this(Rule.SIGNATURE, threshold, steadyFrames);
    }

    /**
     * @param rule         how still frames and new pages are told
     * @param threshold    {@link Rule#SIGNATURE}: largest signature distance
     *                     (0..100) that counts as holding still and as the same page
     * @param steadyFrames steady (signature) or still (motion) frames in a row
     *                     needed before a capture, at least 0
     */
    public CaptureDecider(Rule rule, int threshold, int steadyFrames) {
        Objects.requireNonNull(rule, "rule");
        if (threshold < 0 || threshold > 100) throw new IllegalArgumentException("threshold " + threshold + " is not in 0..100");
        if (steadyFrames < 0) throw new IllegalArgumentException("steady frame count " + steadyFrames + " is negative");
        this.rule = rule;
        this.threshold = threshold;
        this.steadyFramesNeeded = steadyFrames;
    }

    /** The rule this decider follows. */
    public Rule rule() {
        return rule;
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
        if (rule == Rule.SIGNATURE) {
            signature = signatureOf(frame, width, height, signature);
            return decide(blurred, signature, width, height);
        }
        return decide(blurred, null, width, height, frame);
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

    /** The signature rule on one frame's verdict and signature; the state moves on to this frame. */
    Step decide(boolean blurred, int[] frameSignature, int width, int height) {
        return decide(blurred, frameSignature, width, height, null);
    }

    /**
     * The rule on one frame's verdict, signature (the signature rule's; may
     * be null for the motion rule) and luma (at least width x height bytes,
     * the motion rule's; may be null for the signature rule); the state moves
     * on to this frame.
     */
    Step decide(boolean blurred, int[] frameSignature, int width, int height, byte[] luma) {
        if (rule == Rule.MOTION) return decideByMotion(blurred, width, height, luma);
        int distance = previous.distanceTo(frameSignature, width, height);
        boolean steadyFrame = distance >= 0 && distance <= threshold;
        steady = steadyFrame ? (steady < Integer.MAX_VALUE ? steady + 1 : steady) : 0;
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

    /** The motion rule; it takes no signature (its distances are -1). */
    private Step decideByMotion(boolean blurred, int width, int height, byte[] luma) {
        // Two profile buffers: this frame's go into the one not holding the previous frame's.
        FrameMotion.Profiles now = profiles[currentProfiles ^ 1];
        FrameMotion.Profiles before = profiles[currentProfiles];
        boolean haveLuma = luma != null && width > 0 && height > 0;
        if (haveLuma) {
            now.compute(luma, width, height);
        } else {
            now.valid = false;
        }
        FrameMotion.Motion m = FrameMotion.compare(before, now);
        int texture = haveLuma ? FrameMotion.centralTexture(luma, width, height) : 0;
        currentProfiles ^= 1;
        // Focus still changing: the central texture moved by more than 1/32 since the previous frame.
        long textureChange = (long) texture - previousTexture;
        boolean focusing = Math.abs(textureChange) * 32 > previousTexture;
        previousTexture = texture;

        // Still needs a match within twice the scene's noise floor (the best
        // match of the last frames), kept within fixed bounds.
        if (m.measured) {
            mismatches[mismatchNext] = m.mismatch;
            mismatchNext = (mismatchNext + 1) % MISMATCH_HISTORY;
            if (mismatchHeld < MISMATCH_HISTORY) mismatchHeld++;
        }
        int floor = STILL_MISMATCH_HIGH;
        for (int i = 0; i < mismatchHeld; i++) floor = Math.min(floor, mismatches[i]);
        int limit = Math.max(STILL_MISMATCH_LOW, Math.min(STILL_MISMATCH_HIGH, 2 * floor));
        boolean still = m.measured && !m.offRange && m.mismatch <= limit && m.move16 <= STILL_MOVE16;
        // An off-range best shift is a turn only when it matches worse than a still frame may.
        boolean turned = !m.measured || (m.offRange && m.mismatch > STILL_MISMATCH_HIGH) || m.mismatch > TURN_MISMATCH;
        steady = still ? (steady < Integer.MAX_VALUE ? steady + 1 : steady) : 0;
        if (turned) armed = true;
        boolean blank = texture < BLANK_TEXTURE;
        Decision decision;
        if (!armed) {
            decision = Decision.SAME_PAGE;
        } else if (blurred && !(blank && still)) {
            // A defocused frame has little texture too: only a still blank page sets the verdict aside.
            decision = Decision.BLURRED;
        } else if (!m.measured) {
            decision = Decision.NOT_SETTLED;
        } else if (!still) {
            decision = Decision.MOVING;
        } else if (steady < steadyFramesNeeded || focusing) {
            decision = Decision.NOT_SETTLED;
        } else {
            decision = Decision.CAPTURE;
            armed = false;
        }
        return new Step(blurred, -1, steady, -1, decision, m.measured ? m.move16 : -1,
                m.measured ? m.mismatch : -1, m.offRange, texture);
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
