/*
 * Turns thrown exceptions into CaughtError records holding a readable type name, a text and a
 * category, and supplies the stack trace and thread name that go into error reports.
 * fromException() rethrows the pointer it is given to find out what was thrown. The records leave
 * here without a stack trace; a caller that wants one asks currentStackTrace() for it.
 */
#include "services/diagnostics/caught_error.h"

#include "core/utils/error_text.h"

#include <QStringList>
#include <QThread>

#include <any>
#include <cxxabi.h>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <variant>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define KIVORA_HAS_EXECINFO 1
#endif

QString demangledTypeName(const char *mangled) {
    if (!mangled)
        return QStringLiteral("unknown");
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // A name that cannot be demangled is returned as it came; "St13runtime_error" becomes
    // "std::runtime_error".
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

namespace {

template <typename T>
CaughtError describe(const T &error, ErrorCategory category) {
    CaughtError out;
    // typeid on a polymorphic reference gives the thrown class, so an application's own subclass
    // caught as std::exception still appears under its own name.
    out.type = demangledTypeName(typeid(error).name());
    out.text = QString::fromUtf8(error.what());
    out.category = category;
    return out;
}

} // namespace

// The null check comes first because rethrowing a null exception_ptr is undefined.
CaughtError CaughtError::fromException(const std::exception_ptr &error) {
    if (!error)
        return fromText(QStringLiteral("unknown"), QStringLiteral("no exception"));
    // The most derived matching handler decides the category, so narrower kinds come first.
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_function_call &e) {
        return describe(e, ErrorCategory::missingMember);
    } catch (const std::bad_cast &e) { // std::bad_any_cast derives from it
        return describe(e, ErrorCategory::typeError);
    } catch (const std::bad_variant_access &e) {
        return describe(e, ErrorCategory::typeError);
    } catch (const std::bad_typeid &e) {
        return describe(e, ErrorCategory::typeError);
    } catch (const std::bad_optional_access &e) {
        return describe(e, ErrorCategory::stateError);
    } catch (const std::bad_weak_ptr &e) {
        return describe(e, ErrorCategory::stateError);
    } catch (const std::invalid_argument &e) {
        return describe(e, ErrorCategory::argumentError);
    } catch (const std::out_of_range &e) {
        return describe(e, ErrorCategory::argumentError);
    } catch (const std::length_error &e) {
        return describe(e, ErrorCategory::argumentError);
    } catch (const std::domain_error &e) {
        return describe(e, ErrorCategory::argumentError);
    } catch (const std::logic_error &e) {
        // Must stay below its subclasses above: placed earlier it would catch std::out_of_range
        // and turn an argument error into a state error.
        return describe(e, ErrorCategory::stateError);
    } catch (const std::bad_alloc &e) {
        return describe(e, ErrorCategory::error);
    } catch (const std::bad_exception &e) {
        return describe(e, ErrorCategory::error);
    } catch (const std::exception &e) {
        return describe(e, ErrorCategory::exception);
    } catch (...) {
        // Valid only inside the handler. It names thrown types that have no what(), such as an
        // int; a null result becomes "unknown".
        const std::type_info *thrown = abi::__cxa_current_exception_type();
        return fromText(demangledTypeName(thrown ? thrown->name() : nullptr), nonStandardErrorText);
    }
}

// Meant for use inside a catch block; elsewhere there is no current exception and the "no
// exception" record comes back.
CaughtError CaughtError::fromCurrentException() { return fromException(std::current_exception()); }

CaughtError CaughtError::fromText(const QString &type, const QString &text) {
    CaughtError out;
    out.type = type;
    out.text = text;
    return out;
}

QString currentStackTrace() {
#ifdef KIVORA_HAS_EXECINFO
    void *frames[64];
    // At most 64 frames are taken, so a deeper stack loses its outermost callers.
    const int count = backtrace(frames, 64);
    // The strings share one block with the array, so a single free releases them all.
    std::unique_ptr<char *, void (*)(void *)> symbols(backtrace_symbols(frames, count), std::free);
    if (!symbols)
        return {};
    QStringList lines;
    // Frame 0 is this function itself.
    for (int i = 1; i < count; ++i) {
        QString line = QString::fromUtf8(symbols.get()[i]);
        // "module(mangled+0x1f) [0xaddr]": show the symbol demangled where there is one.
        const qsizetype open = line.indexOf(u'(');
        const qsizetype plus = line.indexOf(u'+', open);
        // Needs a name between the bracket and the plus. "app(_Z3foov+0x1f)" has open 3 and plus
        // 11, so the 7 characters "_Z3foov" become "foo()"; "app(+0x1f)" stays as it is.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toUtf8();
            line = line.left(open + 1) + demangledTypeName(mangled.constData()) + line.mid(plus);
        }
        // Numbering starts at 0 with the caller. The line is inserted last, so a percent sign in
        // it is not taken for a placeholder.
        lines << QStringLiteral("#%1  %2").arg(i - 1).arg(line);
    }
    return lines.join(u'\n');
#else
    return {};
#endif
}

// A thread without an object name is reported as "main", whichever thread it is.
QString executionContextName() {
    const QString name = QThread::currentThread()->objectName();
    return name.isEmpty() ? QStringLiteral("main") : name;
}
