package com.quarvel.lorvane.scanner.ombrisk.util.example;

import com.quarvel.lorvane.scanner.ombrisk.util.CaptureDecider;
import com.quarvel.lorvane.scanner.ombrisk.util.Folvex;
import com.quarvel.lorvane.scanner.ombrisk.util.NativeLoader;
import java.io.File;
import java.math.BigDecimal;
import java.math.RoundingMode;
import java.io.IOException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * The scanner's capture loop on image files, from the JVM: what the folvex
 * tool's {@code scan} prints, less the sharp-edge share, which the native
 * methods do not report. The jar's main class:
 *
 * <pre>
 * java -jar folvex-image-VERSION.jar [--rule motion|signature] [--threshold D] [--steady N] FILE...|DIR
 * java -jar folvex-image-VERSION.jar --version
 * </pre>
 *
 * Frames are PNG, JPEG, PGM or PPM files (a directory gives its files of
 * those kinds in name order), read to luma by the tool's reading rule
 * ({@link LumaReader}: colour through the library's NV21 conversion, the way
 * a camera frame arrives), and the luma goes to a {@link CaptureDecider}.
 */
public final class ScanExample {
    private ScanExample() {
    }

    public static void main(String[] args) {
        try {
            System.out.print(run(args));
            System.out.flush();
        } catch (UsageException e) {
            System.err.println("folvex-image: " + e.getMessage());
            System.err.println("usage: java -jar folvex-image-" + Folvex.VERSION
                    + ".jar [--rule motion|signature] [--threshold D] [--steady N] FILE...|DIR | --version");
            System.exit(2);
        } catch (IOException e) {
            System.err.println("folvex-image: " + e.getMessage());
            System.exit(1);
        } catch (UnsatisfiedLinkError e) {
            // The loader's message says what failed, why and what to set.
            System.err.println("folvex-image: " + e.getMessage());
            System.exit(1);
        }
    }

    static String run(String[] args) throws IOException {
        if (args.length == 1 && args[0].equals("--version")) return "folvex-image " + Folvex.VERSION + "\n";
        NativeLoader.load();
        int threshold = CaptureDecider.DEFAULT_THRESHOLD;
        Integer steadyGiven = null;
        boolean thresholdGiven = false;
        CaptureDecider.Rule rule = CaptureDecider.Rule.MOTION;
        List<String> paths = new ArrayList<>();
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--rule")) {
                if (i + 1 == args.length) throw new UsageException("--rule needs a value");
                String name = args[++i];
                if (name.equals("signature")) rule = CaptureDecider.Rule.SIGNATURE;
                else if (!name.equals("motion")) throw new UsageException("--rule " + name + " is not motion or signature");
            } else if (args[i].equals("--threshold") || args[i].equals("--steady")) {
                if (i + 1 == args.length) throw new UsageException(args[i] + " needs a value");
                int value = parseCount(args[i], args[++i]);
                if (args[i - 1].equals("--threshold")) {
                    threshold = value;
                    thresholdGiven = true;
                } else {
                    steadyGiven = value;
                }
            } else if (args[i].startsWith("--")) {
                throw new UsageException("unknown option " + args[i]);
            } else {
                paths.addAll(framesOf(args[i]));
            }
        }
        if (paths.isEmpty()) throw new UsageException("no frames given");
        if (threshold > 100) throw new UsageException("--threshold " + threshold + " is more than 100");
        if (thresholdGiven && rule != CaptureDecider.Rule.SIGNATURE) {
            throw new UsageException("--threshold applies to --rule signature only");
        }
        int steady = steadyGiven != null ? steadyGiven
                : rule == CaptureDecider.Rule.MOTION ? CaptureDecider.DEFAULT_STILL_FRAMES
                        : CaptureDecider.DEFAULT_STEADY_FRAMES;

        CaptureDecider decider = new CaptureDecider(rule, threshold, steady);
        List<CaptureDecider.Step> steps = new ArrayList<>();
        for (String path : paths) {
            LumaReader.Luma luma = LumaReader.read(path);
            steps.add(decider.next(luma.bytes(), luma.width(), luma.height()));
        }
        return table(paths, steps, rule, threshold, steady);
    }

    private static int parseCount(String option, String text) {
        try {
            int value = Integer.parseInt(text);
            if (value >= 0) return value;
        } catch (NumberFormatException e) {
            // reported below
        }
        throw new UsageException(option + " " + text + " is not a count");
    }

    /** A file as it is; a directory's image files in name order. */
    private static List<String> framesOf(String path) throws IOException {
        File file = new File(path);
        if (!file.isDirectory()) return List.of(path);
        String[] names = file.list();
        if (names == null) throw new IOException(path + ": cannot read directory");
        Arrays.sort(names);
        List<String> frames = new ArrayList<>();
        String dir = path.endsWith("/") ? path : path + "/";
        for (String name : names) {
            String lower = name.toLowerCase(Locale.ROOT);
            boolean image = lower.endsWith(".png") || lower.endsWith(".jpg") || lower.endsWith(".jpeg")
                    || lower.endsWith(".pgm") || lower.endsWith(".ppm");
            if (image && !name.startsWith(".") && !new File(dir + name).isDirectory()) frames.add(dir + name);
        }
        if (frames.isEmpty()) throw new IOException(path + ": no image files (.png, .jpg, .pgm, .ppm)");
        return frames;
    }

    /** The tool's scan table without its share column. */
    static String table(List<String> paths, List<CaptureDecider.Step> steps, CaptureDecider.Rule rule, int threshold,
            int steady) {
        boolean motion = rule == CaptureDecider.Rule.MOTION;
        int nameWidth = 5;
        for (String path : paths) nameWidth = Math.max(nameWidth, path.codePointCount(0, path.length()));
        StringBuilder out = new StringBuilder();
        out.append(padLeft("#", 3)).append("  ").append(padRight("frame", nameWidth)).append("  ")
                .append(padRight("sharpness", 9)).append("  ").append(padLeft(motion ? "move" : "distance", 8))
                .append("  ").append(padLeft(motion ? "still" : "steady", 6)).append("  decision\n");
        List<String> captured = new ArrayList<>();
        for (int i = 0; i < steps.size(); i++) {
            CaptureDecider.Step step = steps.get(i);
            boolean take = step.decision() == CaptureDecider.Decision.CAPTURE;
            out.append(padLeft(Integer.toString(i + 1), 3)).append("  ").append(padRight(paths.get(i), nameWidth))
                    .append("  ").append(padRight(step.blurred() ? "blurred" : "sharp", 9)).append("  ")
                    .append(padLeft(motion ? moveText(step) : step.hasDistance() ? Integer.toString(step.distance()) : "-",
                            8)).append("  ")
                    .append(padLeft(Integer.toString(step.steadyFrames()), 6)).append("  ")
                    .append(take ? "CAPTURE" : step.decision().text()).append('\n');
            if (take) captured.add(Integer.toString(i + 1));
        }
        out.append("\ncaptured ").append(captured.size()).append(" of ").append(steps.size()).append(" frames")
                .append(captured.isEmpty() ? "" : " (" + String.join(", ", captured) + ")");
        if (motion) {
            out.append("; still means moved at most ").append(sixteenths(CaptureDecider.STILL_MOVE16))
                    .append(" px since the previous frame, a page is taken once after ").append(steady)
                    .append(" still frames\n");
        } else {
            out.append("; steady means ").append(steady).append(" frames in a row within distance ").append(threshold)
                    .append('\n');
        }
        return out.toString();
    }

    /** The move in pixels with two decimals, as the tool prints it; "-" when not measured. */
    private static String moveText(CaptureDecider.Step step) {
        return step.moveSixteenths() < 0 ? "-" : sixteenths(step.moveSixteenths());
    }

    /** Sixteenths with two decimals, ties to even as the C library prints the exact value. */
    private static String sixteenths(int value) {
        return BigDecimal.valueOf(value).divide(BigDecimal.valueOf(16)).setScale(2, RoundingMode.HALF_EVEN).toPlainString();
    }

    private static String padLeft(String text, int width) {
        int have = text.codePointCount(0, text.length());
        return have >= width ? text : " ".repeat(width - have) + text;
    }

    private static String padRight(String text, int width) {
        int have = text.codePointCount(0, text.length());
        return have >= width ? text : text + " ".repeat(width - have);
    }

    private static final class UsageException extends RuntimeException {
        private static final long serialVersionUID = 1L;

        UsageException(String message) {
            super(message);
        }
    }
}
