package com.quarvel.lorvane.scanner.ombrisk.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import org.junit.jupiter.api.Test;

/** The capture rules on signatures made for them; the sample sequence is in {@link SampleSequenceTest}. */
class CaptureDeciderTest {
    /** A signature whose distance to {@code level(b)} is {@code |a - b|}: 50 * sum / 50. */
    private static int[] level(int a) {
        int[] signature = new int[33];
        signature[0] = a;
        signature[32] = 50;
        return signature;
    }

    /** One frame in, the step expected out: decision, distance, steady count, page distance. */
    private static Object[] frame(boolean blurred, int level, int width, CaptureDecider.Decision decision,
            int distance, int steady, int pageDistance) {
        return new Object[] {blurred, level, width, decision, distance, steady, pageDistance};
    }

    private static String describe(CaptureDecider.Step step) {
        return step.decision() + " distance " + step.distance() + " (" + step.hasDistance() + ") steady "
                + step.steadyFrames() + " page " + step.pageDistance() + (step.blurred() ? " blurred" : "");
    }

    private static void run(CaptureDecider decider, Object[][] frames) {
        for (int i = 0; i < frames.length; i++) {
            Object[] f = frames[i];
            boolean blurred = (boolean) f[0];
            CaptureDecider.Step step = decider.decide(blurred, level((int) f[1]), (int) f[2], 30);
            int distance = (int) f[4];
            String expected = f[3] + " distance " + distance + " (" + (distance >= 0) + ") steady " + f[5] + " page "
                    + f[6] + (blurred ? " blurred" : "");
            assertEquals(expected, describe(step), "frame " + (i + 1));
        }
    }

    @Test
    void defaultsTakeEachSteadyPageOnce() {
        CaptureDecider.Decision moving = CaptureDecider.Decision.MOVING;
        run(new CaptureDecider(CaptureDecider.DEFAULT_THRESHOLD, CaptureDecider.DEFAULT_STEADY_FRAMES), new Object[][] {
            frame(false, 0, 40, moving, -1, 0, -1),
            frame(false, 5, 40, moving, 5, 1, -1),                              // the threshold still counts as steady
            frame(false, 10, 40, CaptureDecider.Decision.CAPTURE, 5, 2, -1),
            frame(false, 15, 40, CaptureDecider.Decision.SAME_PAGE, 5, 3, 5),   // 5 from the capture: same page
            frame(false, 21, 40, moving, 6, 0, 11),                             // one more breaks the run
            frame(true, 21, 40, CaptureDecider.Decision.BLURRED, 0, 1, 11),     // blurred frames keep counting
            frame(false, 21, 40, CaptureDecider.Decision.CAPTURE, 0, 2, 11),
            frame(false, 21, 42, moving, -1, 0, -1),                            // another size: nothing to compare
            frame(false, 21, 42, moving, 0, 1, -1),
            frame(false, 21, 42, CaptureDecider.Decision.CAPTURE, 0, 2, -1),
        });
    }

    @Test
    void settingsChangeTheRun() {
        run(new CaptureDecider(0, 0), new Object[][] {
            frame(false, 3, 40, CaptureDecider.Decision.CAPTURE, -1, 0, -1),
            frame(false, 3, 40, CaptureDecider.Decision.SAME_PAGE, 0, 1, 0),
            frame(false, 4, 40, CaptureDecider.Decision.CAPTURE, 1, 0, 1),
        });
        run(new CaptureDecider(10, 3), new Object[][] {
            frame(false, 0, 40, CaptureDecider.Decision.MOVING, -1, 0, -1),
            frame(false, 10, 40, CaptureDecider.Decision.MOVING, 10, 1, -1),
            frame(false, 20, 40, CaptureDecider.Decision.MOVING, 10, 2, -1),
            frame(false, 30, 40, CaptureDecider.Decision.CAPTURE, 10, 3, -1),
        });
        assertThrows(IllegalArgumentException.class, () -> new CaptureDecider(-1, 2));
        assertThrows(IllegalArgumentException.class, () -> new CaptureDecider(101, 2));
        assertThrows(IllegalArgumentException.class, () -> new CaptureDecider(5, -1));
    }

    @Test
    void aRejectedFrameLeavesTheSequenceAsItWas() {
        // Large enough for the motion rule's projections to compare.
        byte[] frame = SceneModel.patches(96, 72, 3);
        for (CaptureDecider decider : new CaptureDecider[] {new CaptureDecider(), new CaptureDecider(5, 2)}) {
            String rule = decider.rule().text();
            decider.next(frame, 96, 72);
            NativeLog.Captured<Void> captured = NativeLog.run(() -> {
                assertThrows(NullPointerException.class, () -> decider.next(null, 96, 72));
                IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                        () -> decider.next(Arrays.copyOf(frame, 96 * 72 - 1), 96, 72));
                assertEquals("frame has 6911 bytes, 96 x 72 needs 6912", e.getMessage());
                e = assertThrows(IllegalArgumentException.class, () -> decider.next(frame, 0, 72));
                assertTrue(e.getMessage().contains("0 x 72 is not positive"), e.getMessage());
            });
            captured.assertNoRecords();
            CaptureDecider.Step step = decider.next(frame, 96, 72);
            if (decider.rule() == CaptureDecider.Rule.MOTION) {
                assertEquals(0, step.moveSixteenths(), rule + ": still compared with the last good frame");
            } else {
                assertEquals(0, step.distance(), rule + ": still compared with the last good frame");
            }
            assertEquals(1, step.steadyFrames(), rule);
        }
        assertEquals(-1, new CaptureDecider().next(frame, 96, 72).moveSixteenths(), "no move on a first frame");
    }
}
