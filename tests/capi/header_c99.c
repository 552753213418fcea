/* The public header as a C99 program sees it (built with -std=c99 -pedantic
 * and every warning an error), and a call from C through it. */
#include "folvex/folvex.h"

int folvex_test_c_caller(void) {
  folvex_workspace *workspace = NULL;
  folvex_blur_result result;
  uint8_t grey[16] = {0};
  folvex_status status = folvex_workspace_create(&workspace);
  if (status != FOLVEX_OK) return -1;
  status = folvex_blur(workspace, grey, 4, sizeof grey, 4, 4, &result);
  folvex_workspace_destroy(workspace);
  return status == FOLVEX_OK ? result.blurred : -2;
}
