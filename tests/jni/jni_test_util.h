// Helpers for calling native methods through the fake JNI table.
#pragma once

#include <jni.h>

#include <string>

#define FOLVEX_JNI_NAME(name) Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_##name

// Declares a native method of ImageUtils so a test can call it directly.
#define FOLVEX_DECLARE_JNI(result, name, ...) extern "C" result FOLVEX_JNI_NAME(name)(JNIEnv*, jclass, __VA_ARGS__)
