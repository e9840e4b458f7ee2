#pragma once

#include <glib.h>

#include <QString>
#include <QStringList>

#include <mutex>

namespace media_test {

// Records every critical that GLib and the libraries on it (GObject, GStreamer and its plug-ins) log
// in this process: their failed assertions (g_return_if_fail and the like) are bugs, printed and
// otherwise ignored. Still printed as before; a test takes the record and fails on anything in it.
class CriticalLog {
public:
    // Once per process, before the code under test runs.
    static void install() {
        static const bool installed = [] {
            g_log_set_default_handler(&CriticalLog::record, nullptr);
            return true;
        }();
        Q_UNUSED(installed);
    }

    // The criticals logged since the last take, and forgets them.
    static QStringList take() {
        std::lock_guard lock(mutex());
        QStringList taken;
        taken.swap(lines());
        return taken;
    }

private:
    // Any thread: GStreamer's streaming threads log too.
    static void record(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer data) {
        if (level & G_LOG_LEVEL_CRITICAL) {
            std::lock_guard lock(mutex());
            lines() << QStringLiteral("%1-CRITICAL: %2")
                           .arg(QString::fromUtf8(domain ? domain : "?"), QString::fromUtf8(message ? message : ""));
        }
        g_log_default_handler(domain, level, message, data);
    }

    static std::mutex &mutex() {
        static std::mutex instance;
        return instance;
    }
    static QStringList &lines() {
        static QStringList instance;
        return instance;
    }
};

} // namespace media_test
