#pragma once

#include <QString>

#include <exception>

// What kind of failure an error is, as far as C++ tells: recoverable conditions (runtime errors)
// versus programming errors, and among those the ones the log names separately.
enum class ErrorCategory {
    other,         // not derived from std::exception (a Qt message, a thrown value)
    exception,     // a recoverable condition: std::runtime_error and the rest of std::exception
    error,         // a programming error without a closer kind (std::bad_alloc, std::bad_exception)
    typeError,     // std::bad_cast, std::bad_any_cast, std::bad_variant_access, std::bad_typeid
    missingMember, // std::bad_function_call: calling what is not there
    argumentError, // std::invalid_argument, std::out_of_range, std::length_error, std::domain_error
    stateError,    // any other std::logic_error, std::bad_optional_access, std::bad_weak_ptr
};

// An error caught somewhere and handed to the log or the crash manager as plain values.
struct CaughtError {
    QString type;       // the runtime type, demangled ("std::bad_alloc")
    QString text;       // the error's text (what())
    QString stackTrace; // empty when unknown
    ErrorCategory category = ErrorCategory::other;

    // Call inside a catch block.
    static CaughtError fromCurrentException();
    static CaughtError fromException(const std::exception_ptr &error);
    static CaughtError fromText(const QString &type, const QString &text);

    bool isProgrammingError() const { return category != ErrorCategory::other && category != ErrorCategory::exception; }
};

// The calling thread's stack as text, one frame a line ("#0  symbol (module+0x1f)").
QString currentStackTrace();

// The name of the thread the caller runs on, or "main" when it has none.
QString executionContextName();

// The demangled name of a type from its std::type_info name.
QString demangledTypeName(const char *mangled);
