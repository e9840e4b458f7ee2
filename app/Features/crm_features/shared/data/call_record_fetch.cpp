/*
 * Writes a failure's console line by joining the caller's prefix and the text of the exception.
 */
#include "Features/crm_features/shared/data/call_record_fetch.h"

#include "core/utils/error_text.h"
#include "core/utils/print_line.h"

namespace call_fetch {

void printCause(const char *consoleText, std::exception_ptr error) {
    printLine(QString::fromLatin1(consoleText) + errorText(error));
}

} // namespace call_fetch
