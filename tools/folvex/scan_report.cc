/*
 * Builds the scan report as a single HTML page with its style, charts and pictures inside it.
 * Thumbnails are made first, by makeThumbnail, and travel as PNG bytes in the frames;
 * scanReportHtml then embeds them as base64 data next to two SVG charts and one card per frame.
 * The capture rule in the settings decides whether the second chart and the cards show page
 * movement or signature distance. File names pass through escapeHtml before they enter the markup,
 * and no state is kept between calls.
 */
#include "scan_report.h"

#include <algorithm>
#include <cstdio>

#include "image_io.h"
#include "library.h"
#include "output.h"

namespace folvex::tool {
namespace {

// Packs three bytes into 24 bits and writes them as four digits of six bits. The bytes a short
// last group lacks count as zero, and their digits become '='. The single byte 0x4D gives v =
// 0x4D0000, digits 19 and 16, and so "TQ==".
std::string base64(const std::vector<uint8_t>& data) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    const uint32_t b0 = data[i];
    const uint32_t b1 = i + 1 < data.size() ? data[i + 1] : 0;
    const uint32_t b2 = i + 2 < data.size() ? data[i + 2] : 0;
    const uint32_t v = b0 << 16 | b1 << 8 | b2;
    // No mask is needed here: v has 24 bits, so the shift leaves just six.
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < data.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// One pass over the input, so the ampersands it inserts are not escaped again. The single quote is
// left as it is, so attributes filled with the result must use double quotes.
std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Rounds to the given decimals, so 12.345 with one decimal becomes "12.3". Text beyond 31
// characters is cut off.
std::string number(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One line chart over the frames: values (NaN-free), a dashed limit line,
// and green bands behind the captured frames.
std::string chartSvg(const std::vector<ScannedFrame>& frames, const std::vector<double>& values,
                     const std::vector<bool>& present, double limit, const std::string& title,
                     const std::string& limitLabel, int decimals) {
  // These are viewBox units, which the page scales to its width. The margins leave a plot of 660
  // by 120 for the data.
  const double width = 720, height = 170, left = 48, right = 12, top = 26, bottom = 24;
  const double plotW = width - left - right, plotH = height - top - bottom;
  // Starting at twice the limit keeps a positive limit in the lower half of the plot, even when
  // the values are small. With a limit of 10 and no value above 20 the axis ends at 22, after the
  // tenth added as headroom.
  double topValue = limit * 2;
  for (size_t i = 0; i < values.size(); ++i) {
    // Entries not marked present are placeholders and must not affect the scale.
    if (present[i]) topValue = std::max(topValue, values[i]);
  }
  topValue *= 1.1;
  const size_t n = frames.size();
  // The first frame sits on the left edge and the last on the right: of five frames, the third is
  // at 48 + 660 * 2 / 4 = 378. A single frame is centred, which also avoids dividing by n - 1 = 0.
  auto x = [&](size_t i) { return left + (n <= 1 ? plotW / 2 : plotW * static_cast<double>(i) / static_cast<double>(n - 1)); };
  // SVG's y grows downwards, so the value is subtracted from 1: zero lands at 146 and topValue at
  // 26.
  auto y = [&](double v) { return top + plotH * (1 - v / topValue); };
  // A band is as wide as the gap between two frames, so the bands of neighbouring captures join
  // up.
  const double band = n <= 1 ? plotW : plotW / static_cast<double>(n - 1);
  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + number(width, 0) + " " + number(height, 0) +
                    "\" role=\"img\" aria-label=\"" + escapeHtml(title) + "\">\n";
  svg += "<text x=\"" + number(left, 0) + "\" y=\"16\" class=\"title\">" + escapeHtml(title) + "</text>\n";
  // SVG paints in document order, so the bands come first and the axis, limit line and dots stay
  // visible on top.
  for (size_t i = 0; i < n; ++i) {
    if (frames[i].step.capture == 0) continue;
    svg += "<rect x=\"" + number(x(i) - band / 2, 1) + "\" y=\"" + number(top, 1) + "\" width=\"" +
           number(band, 1) + "\" height=\"" + number(plotH, 1) + "\" class=\"captured\"/>\n";
  }
  svg += "<line x1=\"" + number(left, 1) + "\" y1=\"" + number(top + plotH, 1) + "\" x2=\"" +
         number(left + plotW, 1) + "\" y2=\"" + number(top + plotH, 1) + "\" class=\"axis\"/>\n";
  svg += "<line x1=\"" + number(left, 1) + "\" y1=\"" + number(y(limit), 1) + "\" x2=\"" + number(left + plotW, 1) +
         "\" y2=\"" + number(y(limit), 1) + "\" class=\"limit\"/>\n";
  svg += "<text x=\"" + number(left - 4, 1) + "\" y=\"" + number(y(limit) + 4, 1) + "\" class=\"tick\">" +
         number(limit, decimals) + "</text>\n";
  svg += "<text x=\"" + number(left + plotW, 1) + "\" y=\"" + number(y(limit) - 4, 1) +
         "\" class=\"limitlabel\">" + escapeHtml(limitLabel) + "</text>\n";
  svg += "<text x=\"" + number(left - 4, 1) + "\" y=\"" + number(top + 4, 1) + "\" class=\"tick\">" +
         number(topValue, decimals) + "</text>\n";
  svg += "<text x=\"" + number(left - 4, 1) + "\" y=\"" + number(top + plotH + 4, 1) + "\" class=\"tick\">0</text>\n";
  std::string path;
  // A frame without a value is skipped, and the line runs straight from the point before it to the
  // one after. The first point present starts the path with M, wherever it is in the sequence.
  for (size_t i = 0; i < n; ++i) {
    if (!present[i]) continue;
    path += (path.empty() ? "M" : " L") + number(x(i), 1) + " " + number(y(values[i]), 1);
  }
  if (!path.empty()) svg += "<path d=\"" + path + "\" class=\"line\"/>\n";
  for (size_t i = 0; i < n; ++i) {
    // The number is written before the check for a value, so frames without a dot are still
    // numbered. Counting from 1 matches the cards below the charts.
    svg += "<text x=\"" + number(x(i), 1) + "\" y=\"" + number(height - 6, 1) + "\" class=\"frameno\">" +
           std::to_string(i + 1) + "</text>\n";
    if (!present[i]) continue;
    // The nested title shows the file name and value as a tooltip in browsers. A blurred frame
    // gets a hollow dot through its extra class.
    svg += "<circle cx=\"" + number(x(i), 1) + "\" cy=\"" + number(y(values[i]), 1) + "\" r=\"3.5\" class=\"" +
           (frames[i].blurred ? "dot blurred" : "dot") + "\"><title>" + escapeHtml(baseName(frames[i].path)) + ": " +
           number(values[i], decimals) + "</title></circle>\n";
  }
  return svg + "</svg>\n";
}

// The selectors must match the class names written by chartSvg and scanReportHtml; renaming one
// side alone silently loses the styling.
const char kStyle[] = R"(body{font:14px/1.4 system-ui,sans-serif;margin:24px;color:#222;background:#fafafa}
h1{font-size:20px;margin:0 0 4px}p.summary{margin:0 0 16px;color:#555}
.chart{width:100%;max-width:760px;display:block;background:#fff;border:1px solid #ddd;margin:0 0 12px}
.chart .title{font-weight:600;font-size:13px}.chart .axis{stroke:#999}.chart .limit{stroke:#c33;stroke-dasharray:5 4}
.chart .tick{font-size:10px;text-anchor:end;fill:#666}.chart .limitlabel{font-size:10px;text-anchor:end;fill:#c33}
.chart .frameno{font-size:9px;text-anchor:middle;fill:#888}.chart .line{fill:none;stroke:#36c;stroke-width:2}
.chart .dot{fill:#36c}.chart .dot.blurred{fill:#fff;stroke:#36c;stroke-width:1.5}.chart .captured{fill:#bfe5c0}
.frames{display:flex;flex-wrap:wrap;gap:10px}
.frame{background:#fff;border:2px solid #ddd;border-radius:6px;padding:6px;width:172px;font-size:12px}
.frame.capture{border-color:#2a2;background:#effbef}.frame img{display:block;max-width:160px;margin:0 auto 4px;image-rendering:auto}
.frame .name{font-weight:600;word-break:break-all}.frame .verdict{font-weight:600}
.verdict.capture{color:#1a7f1a}.verdict.blurred{color:#b33}.verdict.moving{color:#a60}.verdict.same{color:#666}.verdict.unsettled{color:#a60}
)";

}  // namespace

// Returns a PNG, grey for grey images and RGB for the rest. downsampleGrey takes one byte per
// pixel, so colour is split into three planes that are shrunk in turn. `grey` is read only for a
// grey image and must then hold width * height bytes.
std::vector<uint8_t> makeThumbnail(const Image& image, const std::vector<uint8_t>& grey) {
  const int32_t width = image.width, height = image.height;
  const int32_t side = std::max(width, height);
  // Divides rounding up, so side / factor does not exceed kThumbnailSide. Were that 100, a side of
  // 250 would give 349 / 100 = 3, where rounding down would give 2 and leave 125. The outer max
  // keeps the factor at 1 or more.
  const int32_t factor = std::max(1, (side + kThumbnailSide - 1) / kThumbnailSide);
  const int32_t w = folvex_downsampled_size(width, factor);
  const int32_t h = folvex_downsampled_size(height, factor);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  const size_t smallCount = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<uint8_t> small(smallCount);
  // Each call overwrites `small`, so a channel must be copied out before the next one is shrunk.
  auto shrink = [&](const uint8_t* plane) {
    downsampleGrey(plane, width, height, factor, small.data());
  };

  // Declared outside the branch because argb may point into it until the last channel has been
  // read.
  std::vector<uint32_t> fromFrame;
  const uint32_t* argb = nullptr;
  if (image.kind == PixelKind::kColour) {
    argb = image.argb.data();
  } else if (image.kind == PixelKind::kNv21) {
    fromFrame.resize(count);
    nv21ToArgb(image.bytes.data(), width, height, fromFrame.data());
    argb = fromFrame.data();
  }
  if (argb == nullptr) {
    shrink(grey.data());
    return encodePng(small.data(), w, h, 1);
  }
  std::vector<uint8_t> plane(count), rgb(smallCount * 3);
  for (int channel = 0; channel < 3; ++channel) {
    // Shifts of 16, 8 and 0 bring red, green and blue into the low byte, which the cast keeps:
    // 0xFF336699 gives 0x33, 0x66 and 0x99. Alpha is dropped.
    const int shift = 16 - 8 * channel;
    for (size_t i = 0; i < count; ++i) plane[i] = static_cast<uint8_t>(argb[i] >> shift);
    shrink(plane.data());
    for (size_t i = 0; i < smallCount; ++i) rgb[3 * i + static_cast<size_t>(channel)] = small[i];
  }
  return encodePng(rgb.data(), w, h, 3);
}

// The explanation and the limit lines are written from `settings`, so these must be the settings
// the frames were scanned with, or the page describes another rule than the one that made the
// decisions.
std::string scanReportHtml(const std::vector<ScannedFrame>& frames, const folvex_capture_settings& settings) {
  // Any rule other than the signature rule is reported as motion.
  const bool motion = settings.rule != FOLVEX_CAPTURE_RULE_SIGNATURE;
  // Moves are counted in sixteenths of a pixel. Dividing by 16.0 keeps the fraction: a move16 of
  // 24 is 1.5 px.
  const double still = FOLVEX_CAPTURE_STILL_MOVE16 / 16.0;
  // The lists run parallel to `frames`, since chartSvg uses one index for them all. A frame
  // without a measurement therefore still adds a 0, and its false flag in withChange keeps that 0
  // out of the chart.
  std::vector<double> shares, changes;
  std::vector<bool> all, withChange;
  std::string captured;
  int capturedCount = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const folvex_capture_step& step = frames[i].step;
    shares.push_back(frames[i].averageShare);
    all.push_back(true);
    if (motion) {
      changes.push_back(step.has_move ? step.move16 / 16.0 : 0);
      withChange.push_back(step.has_move != 0);
    } else {
      changes.push_back(step.has_distance ? step.distance : 0);
      withChange.push_back(step.has_distance != 0);
    }
    if (step.capture != 0) {
      // The count is tested before it goes up, so the first name gets no comma in front.
      captured += (capturedCount++ ? ", " : "") + escapeHtml(baseName(frames[i].path));
    }
  }
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<title>folvex scan: " + std::to_string(frames.size()) + " frames</title>\n<style>\n";
  html += kStyle;
  html += "</style>\n</head>\n<body>\n<h1>Scan of " + std::to_string(frames.size()) + " frames</h1>\n";
  html += "<p class=\"summary\">Captured " + std::to_string(capturedCount) + (capturedCount == 1 ? " frame" : " frames") +
          (capturedCount ? ": " + captured : "") + ". ";
  if (motion) {
    html += "A frame is captured when it is sharp (or its centre has nothing to judge), the page has moved at most " +
            number(still, 2) + " px since the previous frame for " + std::to_string(settings.steady_frames) +
            " frames in a row, and no page has been taken since the last page turn.</p>\n";
  } else {
    html += "A frame is captured when it is sharp, the last " + std::to_string(settings.steady_frames) +
            " frames each moved a signature distance of at most " + std::to_string(settings.threshold) +
            ", and it differs by more than that from the last captured page.</p>\n";
  }
  html += chartSvg(frames, shares, all, FOLVEX_SHARP_SHARE_LIMIT, "Average sharp-edge share (blurred below the line)",
                   "blur limit " + formatFloat(FOLVEX_SHARP_SHARE_LIMIT), 3);
  if (motion) {
    html += chartSvg(frames, changes, withChange, still, "Move of the page since the previous frame (px)",
                     "still up to " + number(still, 2), 2);
  } else {
    html += chartSvg(frames, changes, withChange, settings.threshold, "Signature distance to the previous frame",
                     "steady up to " + std::to_string(settings.threshold), 0);
  }
  html += "<div class=\"frames\">\n";
  for (size_t i = 0; i < frames.size(); ++i) {
    const ScannedFrame& f = frames[i];
    const char* verdict = folvex_capture_reason_string(f.step.reason);
    // The reason text doubles as the CSS class, except for two reasons that kStyle knows under
    // short names.
    const std::string cls = f.step.reason == FOLVEX_CAPTURE_SAME_PAGE     ? "same"
                            : f.step.reason == FOLVEX_CAPTURE_NOT_SETTLED ? "unsettled"
                                                                           : verdict;
    html += std::string("<div class=\"frame") + (f.step.capture != 0 ? " capture" : "") + "\">\n";
    // A frame without thumbnail bytes gets a card with text only.
    if (!f.thumbnailPng.empty()) {
      html += "<img alt=\"" + escapeHtml(baseName(f.path)) + "\" src=\"data:image/png;base64," + base64(f.thumbnailPng) +
              "\">\n";
    }
    html += "<div class=\"name\">" + std::to_string(i + 1) + ". " + escapeHtml(baseName(f.path)) + "</div>\n";
    html += "<div class=\"verdict " + cls + "\">" + verdict + "</div>\n";
    html += "<div>" + std::string(f.blurred ? "blurred" : "sharp") + ", share " + formatFloat(f.averageShare) + "</div>\n";
    if (motion) {
      // A dash marks a frame with no measured move; a 0 would read as a page that stood still.
      html += "<div>move " + (f.step.has_move ? number(f.step.move16 / 16.0, 2) : std::string("&ndash;")) +
              " px, still " + std::to_string(f.step.steady_frames) + "</div>\n";
    } else {
      html += "<div>distance " + (f.step.has_distance ? std::to_string(f.step.distance) : std::string("&ndash;")) +
              ", steady " + std::to_string(f.step.steady_frames) + "</div>\n";
    }
    // The second closing tag ends the card opened at the top of the loop.
    html += "<div>" + std::to_string(f.width) + "&times;" + std::to_string(f.height) + "</div>\n</div>\n";
  }
  html += "</div>\n</body>\n</html>\n";
  return html;
}

}  // namespace folvex::tool
