package com.quarvel.lorvane.scanner.ombrisk.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.fail;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.math.BigDecimal;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The bundled sample sequence through {@link CaptureDecider}, against the
 * folvex tool's scan. The test runner has the tool turn each sample JPEG
 * into an NV21 frame ({@code folvex to-nv21}: libjpeg-turbo, then the
 * library's conversion) and scan exactly those frames, so both sides decide
 * on the same bytes; a separate test checks that this JVM's own JPEG decoder
 * gives those bytes too, which is what lets the packaged example read the
 * JPEGs directly and still print the tool's table. Both rules: the default
 * (motion, {@code scan.json}) and the first one ({@code scan-signature.json}).
 */
class SampleSequenceTest {
    /** The tool's scan of one frame. */
    static final class ToolFrame {
        String nv21File;
        int width;
        int height;
        boolean blurred;
        int distance;
        int steady;
        int pageDistance;
        int move16 = -1;
        int mismatch = -1;
        int texture;
        String decision;
        byte[] nv21;

        String describe() {
            return decision + " distance " + distance + " steady " + steady + " page " + pageDistance
                    + (blurred ? " blurred" : " sharp") + " move " + move16 + " mismatch " + mismatch + " texture "
                    + texture;
        }
    }

    private static List<ToolFrame> frames;
    private static List<ToolFrame> signatureFrames;
    private static List<List<ToolFrame>> enlargedFrames;

    private static String property(String name) {
        String value = System.getProperty(name);
        if (value == null || value.isEmpty()) fail("-D" + name + " is not set (java/scripts/run-tests.sh sets it)");
        return value;
    }

    private static String field(String object, String key, String valuePattern) {
        Matcher m = Pattern.compile("\"" + key + "\": (" + valuePattern + ")").matcher(object);
        if (!m.find()) fail("no " + key + " in the tool's frame " + object);
        return m.group(1);
    }

    private static int distanceField(String object, String key) {
        String value = field(object, key, "null|\\d+");
        return value.equals("null") ? -1 : Integer.parseInt(value);
    }

    /** Reads the tool's scans (written by the test runner) and the frames they name. */
    @BeforeAll
    static void readToolScans() throws IOException {
        Path dir = Paths.get(property("folvex.test.tool-frames"));
        frames = readToolScan(dir.resolve("scan.json"));
        signatureFrames = readToolScan(dir.resolve("scan-signature.json"));
        enlargedFrames = List.of(readToolScan(dir.resolve("scan-x2.json")), readToolScan(dir.resolve("scan-x3.json")));
    }

    private static List<ToolFrame> readToolScan(Path file) throws IOException {
        String json = new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
        String list = json.substring(json.indexOf("\"frames\""), json.indexOf("\"captured\": ["));
        boolean motion = json.contains("\"rule\": \"motion\"");
        List<ToolFrame> frames = new ArrayList<>();
        String[] objects = list.split("\"file\": ");
        for (int i = 1; i < objects.length; i++) {
            String o = objects[i];
            ToolFrame f = new ToolFrame();
            f.nv21File = o.substring(1, o.indexOf('"', 1));
            f.width = Integer.parseInt(field(o, "width", "\\d+"));
            f.height = Integer.parseInt(field(o, "height", "\\d+"));
            f.blurred = field(o, "blurred", "true|false").equals("true");
            f.distance = distanceField(o, "distance");
            f.steady = Integer.parseInt(field(o, "steadyFrames", "\\d+"));
            f.pageDistance = distanceField(o, "pageDistance");
            f.decision = field(o, "decision", "\"[a-z ]+\"").replace("\"", "");
            if (motion) {
                String move = field(o, "move", "null|[0-9.]+");
                // The tool writes sixteenths of a pixel as exact decimals.
                f.move16 = move.equals("null") ? -1 : new BigDecimal(move).multiply(BigDecimal.valueOf(16)).intValueExact();
                f.mismatch = distanceField(o, "mismatch");
                f.texture = Integer.parseInt(field(o, "texture", "\\d+"));
            }
            f.nv21 = Files.readAllBytes(Paths.get(f.nv21File));
            frames.add(f);
        }
        assertEquals(15, frames.size(), "frames in the tool's scan " + file);
        return frames;
    }

    private static String describe(CaptureDecider.Step step) {
        return step.decision().text() + " distance " + step.distance() + " steady " + step.steadyFrames() + " page "
                + step.pageDistance() + (step.blurred() ? " blurred" : " sharp") + " move " + step.moveSixteenths()
                + " mismatch " + step.mismatch() + " texture " + step.texture();
    }

    @Test
    void decisionsMatchTheToolFrameByFrame() {
        matchTheTool(frames, new CaptureDecider(), new CaptureDecider());
    }

    /** Larger frames, which the motion rule reads in cells of 2 and 4 pixels (the runner enlarges the samples). */
    @Test
    void decisionsOnLargerFramesMatchTheToolFrameByFrame() {
        for (List<ToolFrame> enlarged : enlargedFrames) {
            matchTheTool(enlarged, new CaptureDecider(), new CaptureDecider());
        }
    }

    @Test
    void signatureRuleDecisionsMatchTheToolFrameByFrame() {
        matchTheTool(signatureFrames, new CaptureDecider(5, 2),
                new CaptureDecider(CaptureDecider.Rule.SIGNATURE, CaptureDecider.DEFAULT_THRESHOLD,
                        CaptureDecider.DEFAULT_STEADY_FRAMES));
    }

    private static void matchTheTool(List<ToolFrame> frames, CaptureDecider fromArrays, CaptureDecider fromPlanes) {
        NativeLog.Captured<Void> captured = NativeLog.run(() -> {
            for (int i = 0; i < frames.size(); i++) {
                ToolFrame f = frames.get(i);
                String where = "frame " + (i + 1) + " (" + f.nv21File + ")";
                assertEquals(f.describe(), describe(fromArrays.next(f.nv21, f.width, f.height)), where);
                int stride = f.width + 64;
                ByteBuffer[] p = Frames.cameraPlanes(f.nv21, f.width, f.height, stride);
                CaptureDecider.Step step = fromPlanes.next(f.width, f.height, p[0], stride, p[1], p[2], stride, 2);
                assertEquals(f.describe(), describe(step), where + " from camera planes");
            }
        });
        captured.assertNoRecords();
    }

    @Test
    void thisJvmDecodesTheSampleJpegsToTheToolsFrames() throws IOException {
        File samples = new File(property("folvex.test.samples"));
        for (ToolFrame f : frames) {
            String name = new File(f.nv21File).getName().replace(".nv21", ".jpg");
            BufferedImage image = ImageIO.read(new File(samples, name));
            if (image == null) fail("ImageIO cannot read " + name);
            assertEquals(f.width + " x " + f.height, image.getWidth() + " x " + image.getHeight(), name);
            int[] argb = image.getRGB(0, 0, f.width, f.height, null, 0, f.width);
            byte[] nv21 = new byte[f.nv21.length];
            ImageUtils.convertARGB8888ToYUV420SP(argb, nv21, f.width, f.height);
            int differing = 0;
            for (int i = 0; i < nv21.length; i++) {
                if (nv21[i] != f.nv21[i]) differing++;
            }
            assertEquals(0, differing, name + ": bytes of the NV21 frame that differ between this JVM's JPEG decoder"
                    + " and libjpeg-turbo in the tool");
        }
    }

    @Test
    void decidersOnSeveralThreadsGetTheirOwnFramesSignatures() throws Exception {
        // Each thread runs the sequence from another frame on, so at any
        // moment the threads measure different frames: a distribution of one
        // thread's frame between another's distribution and signature would
        // change that thread's distances.
        int threads = 4;
        List<List<String>> expected = new ArrayList<>();
        for (int t = 0; t < threads; t++) expected.add(runFrom(t));
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        try {
            List<Future<List<String>>> results = new ArrayList<>();
            for (int t = 0; t < threads; t++) {
                final int start = t;
                results.add(pool.submit(() -> {
                    List<String> last = null;
                    for (int round = 0; round < 3; round++) last = runFrom(start);
                    return last;
                }));
            }
            for (int t = 0; t < threads; t++) {
                assertEquals(expected.get(t), results.get(t).get(10, TimeUnit.MINUTES), "thread " + t);
            }
        } finally {
            pool.shutdownNow();
        }
    }

    private static List<String> runFrom(int start) {
        CaptureDecider decider = new CaptureDecider();
        List<String> steps = new ArrayList<>();
        for (int i = 0; i < frames.size(); i++) {
            ToolFrame f = frames.get((start + i) % frames.size());
            steps.add(describe(decider.next(f.nv21, f.width, f.height)));
        }
        return steps;
    }
}
