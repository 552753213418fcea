package com.quarvel.lorvane.scanner.ombrisk.util;

import java.lang.annotation.ElementType;
import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;
import java.lang.annotation.Target;
import org.junit.jupiter.api.extension.ExtendWith;

/**
 * Runs a test class only when the loaded library implements the named
 * native methods, so the suite stays usable while methods are still being
 * added; the runner prints which groups were skipped.
 */
@Target(ElementType.TYPE)
@Retention(RetentionPolicy.RUNTIME)
@ExtendWith(NativePresence.class)
@interface RequiresNative {
    String[] value();
}
