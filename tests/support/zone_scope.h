#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// The process's local zone while it lives (an IANA name such as "Asia/Beirut"); the earlier one again after.
// Local time follows TZ once tzset runs.
class ZoneScope {
public:
    explicit ZoneScope(const QByteArray &zone) : earlier_(qgetenv("TZ")), hadZone_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope() {
        if (hadZone_)
            qputenv("TZ", earlier_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    QByteArray earlier_;
    bool hadZone_;
};
