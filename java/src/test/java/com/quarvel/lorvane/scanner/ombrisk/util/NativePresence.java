package com.quarvel.lorvane.scanner.ombrisk.util;

import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import org.junit.jupiter.api.extension.ConditionEvaluationResult;
import org.junit.jupiter.api.extension.ExecutionCondition;
import org.junit.jupiter.api.extension.ExtensionContext;

/**
 * Finds out whether a native method is in the loaded library by calling it
 * once with a small valid input: the JVM binds natives on their first call
 * and throws UnsatisfiedLinkError there when the symbol is missing.
 */
final class NativePresence implements ExecutionCondition {
    private static final Map<String, Runnable> PROBES = Map.ofEntries(
            Map.entry("isBlurredNative", () -> ImageUtils.isBlurredNative(new byte[16], 4, 4)),
            Map.entry("computeImageStatisticsNative",
                    () -> ImageUtils.computeImageStatisticsNative(2, 2, new byte[4])),
            Map.entry("getBucketDistributionNative",
                    () -> ImageUtils.getBucketDistributionNative(new byte[16], 4, 4)),
            Map.entry("computeSignatureNative",
                    () -> ImageUtils.computeSignatureNative(new byte[16], 4, 4, null)),
            Map.entry("diffSignatureNative", () -> ImageUtils.diffSignatureNative(new int[] {1}, new int[] {1})),
            Map.entry("downsampleImageNative",
                    () -> ImageUtils.downsampleImageNative(4, 4, new byte[16], 2, new byte[4])),
            Map.entry("computeEdgeBitmap", () -> ImageUtils.computeEdgeBitmap(4, 4, new byte[16], new byte[16])),
            Map.entry("convertYUV420SPToRGB565",
                    () -> ImageUtils.convertYUV420SPToRGB565(new byte[6], new byte[8], 2, 2)),
            Map.entry("convertYUV420SPToARGB8888",
                    () -> ImageUtils.convertYUV420SPToARGB8888(new byte[6], new int[4], 2, 2, false)),
            Map.entry("convertARGB8888ToYUV420SP",
                    () -> ImageUtils.convertARGB8888ToYUV420SP(new int[4], new byte[6], 2, 2)),
            Map.entry("convertRGB565ToYUV420SP",
                    () -> ImageUtils.convertRGB565ToYUV420SP(new byte[8], new byte[6], 2, 2)),
            Map.entry("mirrorX", () -> ImageUtils.mirrorX(2, 2, new byte[6])),
            Map.entry("rotateYuvFrame", () -> ImageUtils.rotateYuvFrame(0, 2, 2, new byte[6], new byte[6])));

    private static final Map<String, Boolean> PRESENT = new ConcurrentHashMap<>();

    static boolean isPresent(String method) {
        Runnable probe = PROBES.get(method);
        if (probe == null) throw new IllegalArgumentException("no probe for " + method);
        return PRESENT.computeIfAbsent(method, name -> {
            // Initialise the class first and separately: a library that does
            // not load must fail the tests, not skip them.
            ImageUtils.libraryNameFor("");
            try {
                probe.run();
                return true;
            } catch (UnsatisfiedLinkError e) {
                System.out.println("skipped group: " + name + " is not in the loaded library");
                return false;
            }
        });
    }

    @Override
    public ConditionEvaluationResult evaluateExecutionCondition(ExtensionContext context) {
        RequiresNative required = context.getElement()
                .map(element -> element.getAnnotation(RequiresNative.class))
                .orElse(null);
        if (required == null) return ConditionEvaluationResult.enabled("no native required");
        for (String method : required.value()) {
            if (!isPresent(method)) {
                return ConditionEvaluationResult.disabled(method + " is not in the loaded library");
            }
        }
        return ConditionEvaluationResult.enabled("all present");
    }
}
