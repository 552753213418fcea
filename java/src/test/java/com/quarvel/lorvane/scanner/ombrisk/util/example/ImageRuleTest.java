package com.quarvel.lorvane.scanner.ombrisk.util.example;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * The tool's image table (a file of every kind the tool reads) through the
 * scan example: each file's luma must be the tool's byte for byte, and the
 * example's scan of the table the tool's scan less its share column. The
 * test runner has the host's tool write the files, their luma (downsampled
 * by 1, the grey the jobs measure) and its scan table.
 */
class ImageRuleTest {
    private static Path table() {
        String dir = System.getProperty("folvex.test.image-table");
        if (dir == null || dir.isEmpty()) fail("-Dfolvex.test.image-table is not set (java/scripts/run-tests.sh sets it)");
        return Paths.get(dir);
    }

    /** The table's files in the order of the tool's scan. */
    private static List<String> names() throws IOException {
        List<String> names = Files.readAllLines(table().resolve("names.txt"), StandardCharsets.UTF_8);
        if (names.isEmpty()) fail("no files in the image table");
        return names;
    }

    @Test
    void everyKindOfFileGivesTheToolsLuma() throws IOException {
        List<String> differing = new ArrayList<>();
        for (String name : names()) {
            byte[] tool = Files.readAllBytes(table().resolve("luma").resolve(name + ".y"));
            LumaReader.Luma luma = LumaReader.read(table().resolve("files").resolve(name).toString());
            if (luma.bytes().length != tool.length) {
                differing.add(name + ": " + luma.width() + "x" + luma.height() + " against " + tool.length + " bytes");
                continue;
            }
            int count = 0;
            int worst = 0;
            for (int i = 0; i < tool.length; i++) {
                int difference = Math.abs((luma.bytes()[i] & 0xFF) - (tool[i] & 0xFF));
                if (difference != 0) count++;
                worst = Math.max(worst, difference);
            }
            if (count != 0) differing.add(name + ": " + count + " of " + tool.length + " bytes differ, by up to " + worst);
        }
        assertEquals(List.of(), differing, "files whose luma differs from the tool's");
    }

    @Test
    void scanOfTheTableIsTheToolsLessItsShareColumn() throws IOException {
        String toolTable = new String(Files.readAllBytes(table().resolve("scan.txt")), StandardCharsets.UTF_8);
        StringBuilder expected = new StringBuilder();
        String[] lines = toolTable.split("\n", -1);
        int cut = lines[0].indexOf("  sharpness") - 11;
        boolean rows = true;
        for (int i = 0; i < lines.length; i++) {
            String line = lines[i];
            if (line.isEmpty()) rows = false;
            expected.append(rows ? line.substring(0, cut) + line.substring(cut + 11) : line);
            if (i + 1 < lines.length) expected.append('\n');
        }
        List<String> paths = new ArrayList<>();
        for (String name : names()) paths.add(table().resolve("files").resolve(name).toString());
        assertEquals(expected.toString(), ScanExample.run(paths.toArray(new String[0])));
    }
}
