/*
 * Prints one line for a failed report read, which okOrThrow does before it throws.
 */
#include "Features/reporting_features/shared/data/report_read.h"

#include "core/utils/print_line.h"

void report_read::printReadFailure(const char *operation, const QString &cause) {
    printLine(QStringLiteral("[Reports] ") + QString::fromLatin1(operation) + QStringLiteral(" failed: ") + cause);
}
