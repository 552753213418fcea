// The library's jobs on the tool's dense buffers, through its C interface.
// The tool checks its inputs first (sizes, even NV21 sizes, buffer lengths),
// so a call that still fails is the tool's own fault: it becomes a
// ToolError naming the call and the status.
#pragma once

#include <cstdint>

#include "folvex/folvex.h"

namespace folvex::tool {

void expectOk(folvex_status status, const char* call);

// The tool's one workspace: it measures one frame at a time.
folvex_workspace* toolWorkspace();

// Dense planes (row step = width); NV21 frames with their chroma right after
// the luma.
// The central crop the distribution counts.
folvex_rect sceneCrop(int32_t width, int32_t height);

void statisticsOf(const uint8_t* grey, int32_t width, int32_t height, float values[FOLVEX_STATISTICS_COUNT]);
void downsampleGrey(const uint8_t* grey, int32_t width, int32_t height, int32_t factor, uint8_t* small);
void edgeBitmapOf(const uint8_t* grey, int32_t width, int32_t height, uint8_t* edges);
void nv21ToArgb(const uint8_t* frame, int32_t width, int32_t height, uint32_t* argb);
void nv21ToArgbHalf(const uint8_t* frame, int32_t width, int32_t height, uint32_t* argb);
void nv21ToRgb565(const uint8_t* frame, int32_t width, int32_t height, uint8_t* rgb565);
void argbToNv21(const uint32_t* argb, int32_t width, int32_t height, uint8_t* frame);
void rgb565ToNv21(const uint8_t* rgb565, int32_t width, int32_t height, uint8_t* frame);
void mirrorNv21(uint8_t* frame, int32_t width, int32_t height);
// `turned` is height x width for 90 degrees, else width x height.
void rotateNv21(int32_t rotation, const uint8_t* frame, int32_t width, int32_t height, uint8_t* turned);

}  // namespace folvex::tool
