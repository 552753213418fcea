package com.quarvel.lorvane.scanner.ombrisk.util.example;

import com.quarvel.lorvane.scanner.ombrisk.util.ImageUtils;
import java.awt.image.Raster;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Iterator;
import javax.imageio.IIOException;
import javax.imageio.ImageIO;
import javax.imageio.ImageReader;
import javax.imageio.metadata.IIOMetadataNode;
import javax.imageio.stream.ImageInputStream;
import javax.imageio.stream.MemoryCacheImageInputStream;
import org.w3c.dom.NodeList;

/**
 * Image files to luma by the folvex tool's reading rule, step for step, so
 * that the example measures the bytes the tool measures:
 *
 * <ol>
 * <li>The samples as stored: PNG and JPEG from {@code javax.imageio}'s raster
 * (never {@code getRGB}, which colour-manages grey and deep images), PGM and
 * PPM as written; no gamma, profile, significant-bits or transparency chunk
 * applies.
 * <li>A sample {@code s} of maximum {@code M} becomes {@code (s * 255 + M / 2) / M}.
 * <li>Alpha is ignored; a palette index picks its entry's red, green and blue.
 * <li>Grey kinds: the grey sample is the luma. Colour kinds: the pixel
 * {@code 0xFFRRGGBB} goes through {@link ImageUtils#convertARGB8888ToYUV420SP},
 * whose luma plane is the luma.
 * </ol>
 */
final class LumaReader {
    private LumaReader() {
    }

    /** A frame's luma: {@code width * height} bytes, row by row. */
    record Luma(int width, int height, byte[] bytes) {
    }

    private enum Layout {
        GREY, COLOUR, PALETTE
    }

    /**
     * Decoded samples: {@code bands} interleaved values per pixel, of which
     * the first (grey, palette) or the first three (colour) count.
     */
    private record Samples(Layout layout, int width, int height, int maxValue, int bands, int[] values,
            int[] palette) {
    }

    /** Reads a PNG, JPEG, PGM or PPM file (told by its first bytes) to luma. */
    static Luma read(String path) throws IOException {
        byte[] data;
        try {
            data = Files.readAllBytes(Paths.get(path));
        } catch (IOException e) {
            throw new IOException(path + ": cannot read (" + e + ")", e);
        }
        boolean png = data.length >= 8 && (data[0] & 0xFF) == 0x89 && data[1] == 'P' && data[2] == 'N'
                && data[3] == 'G';
        boolean jpeg = data.length >= 3 && (data[0] & 0xFF) == 0xFF && (data[1] & 0xFF) == 0xD8
                && (data[2] & 0xFF) == 0xFF;
        boolean netpbm = data.length >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6');
        if (netpbm) return lumaOf(netpbm(path, data), path);
        if (png || jpeg) return lumaOf(decoded(path, data, png), path);
        throw new IOException(path + ": not a PNG, JPEG, PGM or PPM image");
    }

    private static Luma lumaOf(Samples s, String path) throws IOException {
        int[] to8 = new int[s.maxValue + 1];
        for (int v = 0; v <= s.maxValue; v++) to8[v] = (v * 255 + s.maxValue / 2) / s.maxValue;
        int width = s.width;
        int height = s.height;
        int[] v = s.values;
        for (int value : v) {
            if (value > s.maxValue) {
                throw new IOException(path + ": corrupt image (sample " + value + " above the maximum value "
                        + s.maxValue + ")");
            }
        }
        if (s.layout == Layout.GREY) {
            byte[] grey = new byte[width * height];
            for (int i = 0; i < grey.length; i++) grey[i] = (byte) to8[v[i * s.bands]];
            return new Luma(width, height, grey);
        }
        // NV21 needs even sides: an odd one is padded by repeating the last
        // column or row, which leaves the luma of every real pixel as it is.
        int evenWidth = width + (width & 1);
        int evenHeight = height + (height & 1);
        int[] argb = new int[evenWidth * evenHeight];
        for (int y = 0; y < evenHeight; y++) {
            for (int x = 0; x < evenWidth; x++) {
                int i = (Math.min(y, height - 1) * width + Math.min(x, width - 1)) * s.bands;
                int rgb;
                if (s.layout == Layout.PALETTE) {
                    if (v[i] >= s.palette.length) {
                        throw new IOException(path + ": corrupt image (palette index " + v[i] + " past its "
                                + s.palette.length + " entries)");
                    }
                    rgb = s.palette[v[i]];
                } else {
                    rgb = to8[v[i]] << 16 | to8[v[i + 1]] << 8 | to8[v[i + 2]];
                }
                argb[y * evenWidth + x] = 0xFF000000 | rgb;
            }
        }
        byte[] nv21 = new byte[evenWidth * evenHeight * 3 / 2];
        ImageUtils.convertARGB8888ToYUV420SP(argb, nv21, evenWidth, evenHeight);
        byte[] grey = new byte[width * height];
        for (int y = 0; y < height; y++) System.arraycopy(nv21, y * evenWidth, grey, y * width, width);
        return new Luma(width, height, grey);
    }

    /** PNG and JPEG samples from the decoder's raster. */
    private static Samples decoded(String path, byte[] data, boolean png) throws IOException {
        String kind = png ? "PNG" : "JPEG";
        Iterator<ImageReader> readers = ImageIO.getImageReadersByFormatName(png ? "png" : "jpeg");
        if (!readers.hasNext()) throw new IOException(path + ": this JVM has no " + kind + " reader");
        ImageReader reader = readers.next();
        // In memory: ImageIO's default stream over bytes caches them in a
        // file in java.io.tmpdir.
        try (ImageInputStream in = new MemoryCacheImageInputStream(new ByteArrayInputStream(data))) {
            reader.setInput(in, true, false);
            Raster raster = reader.read(0).getRaster();
            int width = raster.getWidth();
            int height = raster.getHeight();
            int bands = raster.getNumBands();
            int maxValue = (1 << raster.getSampleModel().getSampleSize(0)) - 1;
            int[] values = raster.getPixels(0, 0, width, height, (int[]) null);
            if (!png) {
                if (bands != 1 && bands != 3) {
                    throw new IOException(path + ": unsupported JPEG colour space (CMYK or YCCK; grey and colour JPEGs"
                            + " are read)");
                }
                return new Samples(bands == 1 ? Layout.GREY : Layout.COLOUR, width, height, maxValue, bands, values,
                        null);
            }
            // The PNG's own colour type says grey, colour or palette: the
            // decoder models low-depth grey with a palette too.
            IIOMetadataNode root = (IIOMetadataNode) reader.getImageMetadata(0).getAsTree("javax_imageio_png_1.0");
            String colourType = ((IIOMetadataNode) root.getElementsByTagName("IHDR").item(0)).getAttribute("colorType");
            if (colourType.equals("Palette")) {
                NodeList entries = root.getElementsByTagName("PLTEEntry");
                int[] palette = new int[entries.getLength()];
                for (int i = 0; i < palette.length; i++) {
                    IIOMetadataNode e = (IIOMetadataNode) entries.item(i);
                    palette[Integer.parseInt(e.getAttribute("index"))] = Integer.parseInt(e.getAttribute("red")) << 16
                            | Integer.parseInt(e.getAttribute("green")) << 8 | Integer.parseInt(e.getAttribute("blue"));
                }
                return new Samples(Layout.PALETTE, width, height, maxValue, bands, values, palette);
            }
            boolean grey = colourType.equals("Grayscale") || colourType.equals("GrayAlpha");
            return new Samples(grey ? Layout.GREY : Layout.COLOUR, width, height, maxValue, bands, values, null);
        } catch (IIOException | RuntimeException e) {
            throw new IOException(path + ": corrupt or truncated " + kind + " (" + e.getMessage() + ")", e);
        } finally {
            reader.dispose();
        }
    }

    /** Binary PGM (P5) and PPM (P6) of any maximum value up to 65535, two bytes big-endian past 255. */
    private static Samples netpbm(String path, byte[] data) throws IOException {
        boolean colour = data[1] == '6';
        String name = colour ? "PPM" : "PGM";
        int[] pos = {2};
        long width = headerNumber(data, pos);
        long height = headerNumber(data, pos);
        long maxValue = headerNumber(data, pos);
        if (width < 0 || height < 0 || maxValue < 0 || pos[0] >= data.length || !isSpace(data[pos[0]])) {
            throw new IOException(path + ": corrupt " + name + " header");
        }
        int start = pos[0] + 1;
        if (maxValue < 1 || maxValue > 65535) {
            throw new IOException(path + ": unsupported " + name + " maximum value " + maxValue + " (from 1 to 65535)");
        }
        if (width < 1 || height < 1 || width > 16384 || height > 16384 || width * height > (1L << 26)) {
            throw new IOException(path + ": unsupported size " + width + "x" + height);
        }
        int bands = colour ? 3 : 1;
        int bytes = maxValue > 255 ? 2 : 1;
        long needed = width * height * bands * bytes;
        if (data.length - start < needed) {
            throw new IOException(path + ": truncated " + name + " (" + (data.length - start) + " of " + needed
                    + " pixel bytes)");
        }
        int[] values = new int[(int) (width * height * bands)];
        for (int i = 0; i < values.length; i++) {
            values[i] = bytes == 2 ? (data[start + 2 * i] & 0xFF) << 8 | (data[start + 2 * i + 1] & 0xFF)
                    : data[start + i] & 0xFF;
        }
        return new Samples(colour ? Layout.COLOUR : Layout.GREY, (int) width, (int) height, (int) maxValue, bands,
                values, null);
    }

    private static boolean isSpace(byte b) {
        return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == 0x0B || b == '\f';
    }

    /** The next header number past white space and # comments; -1 when there is none. */
    private static long headerNumber(byte[] data, int[] pos) {
        int p = pos[0];
        while (p < data.length) {
            if (data[p] == '#') {
                while (p < data.length && data[p] != '\n') p++;
            } else if (isSpace(data[p])) {
                p++;
            } else {
                break;
            }
        }
        if (p >= data.length || data[p] < '0' || data[p] > '9') return -1;
        long value = 0;
        while (p < data.length && data[p] >= '0' && data[p] <= '9') {
            value = value * 10 + (data[p] - '0');
            if (value > (1L << 31)) return -1;
            p++;
        }
        pos[0] = p;
        return value;
    }
}
