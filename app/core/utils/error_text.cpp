/*
 * Rethrows the stored error to learn its type; error must not be null.
 */
#include "core/utils/error_text.h"

QString errorText(std::exception_ptr error, const QString &fallback) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return fallback;
    }
}
