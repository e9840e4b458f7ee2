#pragma once

#include "core/routing/app_router.h"
#include "core/routing/navigator.h"

#include <QPointer>

// Reaches the application's navigator from code that has no view of its own.
class NavigationService {
public:
    static NavigationService &instance();

    // The navigator key: the root view attaches its navigator here, with the SIP user agent that the
    // routes it opens receive.
    void attach(Navigator *navigator, kivora::sip::UserAgent *sipUserAgent = nullptr) {
        navigator_ = navigator;
        sipUserAgent_ = sipUserAgent;
    }
    Navigator *navigator() const { return navigator_; }
    kivora::sip::UserAgent *sipUserAgent() const { return sipUserAgent_; }

    // Pushes "/callScreen" with the arguments; nullopt (and nothing pushed) without a navigator.
    std::optional<QCoro::Task<std::any>> pushNamed(RouteArguments arguments);

private:
    QPointer<Navigator> navigator_;
    kivora::sip::UserAgent *sipUserAgent_ = nullptr;
};
