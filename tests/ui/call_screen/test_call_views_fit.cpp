// The views of a call at every height the window takes, from its least on the desks' screens up to 1080, in both
// languages: the in-call views, the incoming-call card and the attended-transfer overlay in the workspace's phone
// panel and in the phone-only window, and the call screen with each of its sets of controls. No two of the things the
// agent reads or presses (buttons, texts, the avatar) lie over each other, and each lies whole where it shows: in the
// view, or on the page a scrolling area moves.

#include "Features/dial_features/call_feature/presentation/mobile/call_screen.h"
#include "Features/dial_features/call_feature/presentation/widgets/call_controls.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "Features/dial_features/dial_panel/presentation/attended_transfer_overlay.h"
#include "Features/dial_features/dial_panel/presentation/caller_info.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_bar.h"
#include "Features/dial_features/dial_panel/presentation/in_call_view.h"
#include "Features/dial_features/dial_panel/presentation/tap_control.h"
#include "Features/dial_features/dial_panel/presentation/windows_incoming_call_panel.h"
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/windows_phone_only_view.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/locale/locale_cubit.h"
#include "core/localization/localizations_scope.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/services/shared_pref.h"
#include "core/widgets/platform_utils.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"

#include "support/drawn_text.h"
#include "support/every_right.h"
#include "support/fake_clock.h"
#include "support/screen_test.h"
#include "support/scripted_call.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

using server_test::await;

namespace call_views_fit {

using screen_test::networkWaitMs;
namespace sip = kivora::sip;

// From the least height the window takes on the desks' screens (1366×768 at 1.5 times scale, a taskbar taken off)
// up to 1080 every 20 px, with the two heights the controls were seen over each other at (1366×768 at 1.5 times and
// 1920×1080 at 2 times).
QList<int> windowHeights() {
    QList<int> heights{485, 512};
    for (int height = 480; height <= 1080; height += 20)
        heights << height;
    std::sort(heights.begin(), heights.end());
    return heights;
}

// What the agent reads or presses: buttons, texts, pictures.
bool isControl(const QWidget *widget) {
    if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const TapControl *>(widget) ||
        qobject_cast<const TransferActionButton *>(widget))
        return true;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
    // Painted by hand: the callers' avatars, the call's header, the transfer's state.
    static const QStringList pictures{QStringLiteral("callAvatar"), QStringLiteral("callHeader"),
                                      QStringLiteral("incomingAvatar"), QStringLiteral("transferStateBadge")};
    return pictures.contains(widget->objectName());
}

QString nameOf(const QWidget *widget) {
    QString name =
        widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
    if (const auto *label = qobject_cast<const QLabel *>(widget); label && !label->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(label->text());
    else if (!widget->accessibleName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(widget->accessibleName());
    return name;
}

QString rectText(const QRect &rect) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// One thing on show: a control, or a text a widget paints among its other parts; box in the widget's coordinates.
struct ShownPart {
    const QWidget *widget;
    QRect box;
    QString name;
    bool paintedText = false;
};

// The viewport's scroll area when widget is the page a scroll area moves, else nullptr.
const QAbstractScrollArea *scrollAreaMoving(const QWidget *widget) {
    const QWidget *viewport = widget->parentWidget();
    const auto *area = viewport ? qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport ? area : nullptr;
}

// The nearest page a scroll area moves that holds the widget, below root; root when none.
const QWidget *pageOf(const QWidget *widget, const QWidget *root) {
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        if (scrollAreaMoving(w))
            return w;
    }
    return root;
}

// The part's place in root's coordinates, cut to what each widget above it shows.
QRect visiblePlace(const ShownPart &part, const QWidget *root) {
    QRect place = part.box & part.widget->rect();
    for (const QWidget *w = part.widget; w != root; w = w->parentWidget()) {
        place.translate(w->pos());
        place &= w->parentWidget()->rect();
    }
    return place;
}

// Why the part does not lie whole where it shows, or empty: each widget inside the one holding it, and a page that a
// scroll area moves across the area's width (its height is the area's to scroll), the area then inside its holders.
QString whereCut(const ShownPart &part, const QWidget *root) {
    QRect place = part.box;
    const QWidget *holder = part.widget;
    if (!holder->rect().contains(place))
        return QStringLiteral("%1 at %2 outside %3 %4")
            .arg(part.name, rectText(place), nameOf(holder), rectText(holder->rect()));
    for (const QWidget *w = part.widget; w != root; w = w->parentWidget()) {
        place.translate(w->pos());
        const QWidget *parent = w->parentWidget();
        if (scrollAreaMoving(w)) {
            if (place.left() < 0 || place.right() >= parent->width())
                return QStringLiteral("%1 at %2 across the edge of %3 %4")
                    .arg(part.name, rectText(place), nameOf(parent->parentWidget()), rectText(parent->rect()));
            place = parent->rect();
            continue;
        }
        if (!parent->rect().contains(place))
            return QStringLiteral("%1 at %2 outside %3 %4")
                .arg(part.name, rectText(place), nameOf(parent), rectText(parent->rect()));
    }
    return {};
}

// Why a text shows only in part (its label lower than its lines, or narrower than its line where it neither wraps
// nor is cut with an ellipsis), or empty.
QString textCut(const ShownPart &part) {
    const auto *label = qobject_cast<const QLabel *>(part.widget);
    if (!label || part.paintedText || label->text().isEmpty())
        return {};
    const QSize least = label->minimumSizeHint();
    const int height = label->wordWrap() ? label->heightForWidth(label->width()) : least.height();
    if (label->height() < height)
        return QStringLiteral("%1 cut to %2 of %3 px high").arg(part.name).arg(label->height()).arg(height);
    if (!label->wordWrap() && label->width() < least.width())
        return QStringLiteral("%1 cut to %2 of %3 px wide").arg(part.name).arg(label->width()).arg(least.width());
    return {};
}

// Everything on show under root but what is left out (a floating message bar).
QList<ShownPart> shownParts(const QWidget *root, const QWidget *leftOut) {
    QList<ShownPart> parts;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || (leftOut && (widget == leftOut || leftOut->isAncestorOf(widget))))
            continue;
        if (isControl(widget)) {
            parts << ShownPart{widget, widget->rect(), nameOf(widget)};
            continue;
        }
        for (const drawn_text::DrawnRun &run : drawn_text::runsOf(widget)) {
            if (!run.text.trimmed().isEmpty())
                parts << ShownPart{widget, run.box.toAlignedRect(),
                                   QStringLiteral("\"%1\" painted by %2").arg(run.text, nameOf(widget)), true};
        }
    }
    return parts;
}

// Whether one part is drawn inside the other by design: a label on its button, a control on the card holding it.
bool nested(const ShownPart &a, const ShownPart &b) {
    if (a.widget == b.widget)
        return true;
    // A text painted under a child of its painter would hide behind that child.
    if (a.widget->isAncestorOf(b.widget))
        return !a.paintedText;
    if (b.widget->isAncestorOf(a.widget))
        return !b.paintedText;
    return false;
}

// What lies cut or over something else among what root shows.
QStringList overlapFaults(const QWidget *root, const QWidget *leftOut = nullptr) {
    const QList<ShownPart> parts = shownParts(root, leftOut);
    QStringList faults;
    for (const ShownPart &part : parts) {
        if (const QString cut = whereCut(part, root); !cut.isEmpty())
            faults << cut;
        if (const QString cut = textCut(part); !cut.isEmpty())
            faults << cut;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        for (qsizetype j = i + 1; j < parts.size(); ++j) {
            const ShownPart &a = parts[i];
            const ShownPart &b = parts[j];
            if (nested(a, b))
                continue;
            const QWidget *page = pageOf(a.widget, root);
            QRect placeA, placeB;
            if (page == pageOf(b.widget, root)) {
                // On one page: apart wherever it is scrolled to.
                placeA = QRect(a.widget->mapTo(page, a.box.topLeft()), a.box.size());
                placeB = QRect(b.widget->mapTo(page, b.box.topLeft()), b.box.size());
            } else {
                placeA = visiblePlace(a, root);
                placeB = visiblePlace(b, root);
            }
            if (placeA.intersects(placeB))
                faults << QStringLiteral("%1 %2 over %3 %4").arg(a.name, rectText(placeA), b.name, rectText(placeB));
        }
    }
    return faults;
}

// Lets the layouts run until nothing under root moves.
void settleUnder(QWidget *window, const QWidget *root) {
    const auto places = [window, root] {
        QList<QRect> all{window->geometry(), QRect(root->mapTo(window, QPoint(0, 0)), root->size())};
        for (const QWidget *widget : root->findChildren<QWidget *>())
            all << QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
        return all;
    };
    QList<QRect> before;
    for (int pass = 0; pass < 50 && places() != before; ++pass) {
        before = places();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::processEvents();
    }
}

QString heightsText(const QMap<int, QStringList> &faults) {
    QStringList lines;
    for (auto it = faults.cbegin(); it != faults.cend(); ++it)
        lines << QStringLiteral("height %1: %2").arg(it.key()).arg(it.value().join(QStringLiteral("; ")));
    return lines.join(QLatin1Char('\n'));
}

// The views of the dial panel during a call, as the controller's state calls for them.
enum class CallView {
    inCall,
    inCallKeypad,
    inCallAudioLines,
    inCallDial,
    inCallDialKeypad,
    ringingInCallDial,
    connecting,
    incomingCardNumber,
    incomingCardName,
    transferOverlay
};

// A call to a customer the CRM does not know yet, confirmed: the caller's CRM buttons show once the call runs.
DialPanelState customerCall(bool answered) {
    DialPanelState state;
    state.showCid = true;
    state.isRegistered = true;
    state.isInCall = true;
    state.callConfirmed = true;
    state.currentCallState = sip::CallState::Confirmed;
    state.callDirection = answered ? QStringLiteral("incoming") : QStringLiteral("outgoing");
    state.hasUserAcceptedCall = answered;
    state.callNum = QStringLiteral("01001234567");
    state.remoteIdentity = QStringLiteral("01001234567");
    state.numberText = QStringLiteral("01001234567");
    state.callDuration = QStringLiteral("02:17");
    state.crmRecordType = QStringLiteral("Customer");
    return state;
}

void withKeypad(DialPanelState &state) {
    state.showInCallKeypad = true;
    for (const QChar digit : QStringLiteral("12#"))
        state.dtmfDigits.append(DtmfDigit{int(state.dtmfDigits.size()) + 1, digit, DtmfDigitStatus::sent});
}

DialPanelState ringing(bool showCid) {
    DialPanelState state;
    state.showCid = showCid;
    state.isRegistered = true;
    state.isInCall = true;
    state.isRinging = true;
    state.callDirection = QStringLiteral("incoming");
    state.currentCallState = sip::CallState::Progress;
    state.remoteIdentity = QStringLiteral("sip:01001234567@pbx.test");
    state.callNum = QStringLiteral("01001234567");
    return state;
}

DialPanelState placingCall() {
    DialPanelState state;
    state.showCid = true;
    state.isRegistered = true;
    state.isPlacingCall = true;
    state.isConnecting = true;
    state.remoteIdentity = QStringLiteral("01001234567");
    state.numberText = QStringLiteral("01001234567");
    return state;
}

DialPanelState stateOf(CallView view) {
    switch (view) {
    case CallView::inCall: {
        // A name over the number: the tallest caller block.
        DialPanelState state = customerCall(true);
        state.callerDisplayName = QStringLiteral("Maximiliana Papadopoulou");
        return state;
    }
    case CallView::inCallKeypad: {
        DialPanelState state = customerCall(true);
        withKeypad(state);
        return state;
    }
    case CallView::inCallAudioLines: {
        DialPanelState state = customerCall(true);
        state.callAudio.microphone = CallAudio::Microphone::standIn;
        state.callAudio.standInLabel = QStringLiteral("Built-in Audio Analog Stereo (laptop microphone array)");
        state.callAudio.farEndUnheard = true;
        state.callAudio.refused = CallAudio::Refusal::hold;
        return state;
    }
    case CallView::inCallDial:
        return customerCall(false);
    case CallView::inCallDialKeypad: {
        DialPanelState state = customerCall(false);
        withKeypad(state);
        return state;
    }
    case CallView::ringingInCallDial: {
        // Muted while it rings: the card cannot show it.
        DialPanelState state = ringing(true);
        state.isMuted = true;
        return state;
    }
    case CallView::connecting:
        return placingCall();
    case CallView::incomingCardNumber:
        return ringing(true);
    case CallView::incomingCardName: {
        DialPanelState state = ringing(false);
        state.callerDisplayName = QStringLiteral("Alpha Beta");
        state.crmRecordType = QStringLiteral("Lead");
        return state;
    }
    case CallView::transferOverlay: {
        DialPanelState state = customerCall(true);
        state.isOnHold = true;
        state.isAttendedTransferActive = true;
        state.attendedTransferTarget = QStringLiteral("01009876543");
        return state;
    }
    }
    return {};
}

DialPanelViewKind kindOf(CallView view) {
    switch (view) {
    case CallView::inCall:
    case CallView::inCallKeypad:
    case CallView::inCallAudioLines:
        return DialPanelViewKind::inCall;
    case CallView::inCallDial:
    case CallView::inCallDialKeypad:
    case CallView::ringingInCallDial:
    case CallView::connecting:
        return DialPanelViewKind::inCallDial;
    case CallView::incomingCardNumber:
    case CallView::incomingCardName:
        return DialPanelViewKind::incomingCall;
    case CallView::transferOverlay:
        return DialPanelViewKind::attendedTransfer;
    }
    return DialPanelViewKind::dial;
}

// The CRM buttons the view shows once the workspace's permissions have come (every right is granted).
QStringList crmButtonsOf(CallView view) {
    switch (view) {
    case CallView::inCall:
    case CallView::inCallKeypad:
    case CallView::inCallAudioLines:
    case CallView::inCallDial:
    case CallView::inCallDialKeypad:
        return {QStringLiteral("Create Lead"), QStringLiteral("Add Call Log"), QStringLiteral("WhatsApp")};
    default:
        return {};
    }
}

// The call screen's sets of controls and pages.
enum class CallScreenShows { inCall, keypad, incoming, outgoing, hangingUp };

} // namespace call_views_fit

Q_DECLARE_METATYPE(call_views_fit::CallView)
Q_DECLARE_METATYPE(call_views_fit::CallScreenShows)

namespace call_views_fit {

class CallViewsFitTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;
    // What the window open now shows: the phone-only window or the workspace, and the language.
    QString openFor_;

    static DialPanelController &calls() { return sl().get<DialPanelController>(); }

    void closeWindow() {
        calls().emit(DialPanelState{});
        delete root_;
        root_ = nullptr;
        window_.reset();
        openFor_.clear();
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
    }

    // The application's window in the language, on the workspace with the phone panel open or on the phone-only
    // window, kept open for the next row of the same kind; its dial panel once built.
    DesktopDialPanel *windowFor(const QString &language, bool phoneOnly) {
        const QString wanted = language + (phoneOnly ? QStringLiteral(" phone only") : QStringLiteral(" workspace"));
        if (openFor_ != wanted) {
            closeWindow();
            SharedPref &store = SharedPref::preferences();
            await(store.setString(QStringLiteral("LOCALE"), language));
            await(store.setString(QStringLiteral("mode"), QStringLiteral("light")));
            await(store.setBool(QStringLiteral("force_phone_only_mode"), phoneOnly));
            appModeNotifier().setValue(phoneOnly ? AppMode::phoneOnly : AppMode::phoneAndDashboard);
            root_ = settings_test::showRootView(window_, windowManager_, QSize(phoneOnly ? 480 : 910, 768),
                                                QStringLiteral("/home"));
            if (!QTest::qWaitFor([&] { return root_->localeCubit()->state().locale.languageCode == language; }))
                return nullptr;
            openFor_ = wanted;
        }
        DesktopDialPanel *panel = nullptr;
        const bool built = QTest::qWaitFor(
            [&] {
                QWidget *holder = phoneOnly ? static_cast<QWidget *>(root_->findChild<WindowsPhoneOnlyView *>())
                                            : root_->findChild<DashboardLayoutScreen *>();
                panel = holder ? holder->findChild<DesktopDialPanel *>() : nullptr;
                return panel && panel->isVisible() && panel->height() > 0;
            },
            networkWaitMs);
        return built ? panel : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        port_ = settings_test::startSignedInWithEveryRight(server_, windowManager_, preferences_);
        QVERIFY(port_ != 0);
    }

    void cleanup() {
        calls().emit(DialPanelState{});
        if (QTest::currentTestFailed())
            closeWindow();
    }

    void cleanupTestCase() {
        closeWindow();
        WindowManager::setInstance(nullptr);
    }

    void dialPanelCallViewsKeepTheirControlsApart_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("phoneOnly");
        QTest::addColumn<CallView>("view");
        const QList<std::pair<const char *, CallView>> views{
            {"in-call view", CallView::inCall},
            {"in-call view with keypad", CallView::inCallKeypad},
            {"in-call view with audio lines", CallView::inCallAudioLines},
            {"in-call dial view", CallView::inCallDial},
            {"in-call dial view with keypad", CallView::inCallDialKeypad},
            {"ringing in-call dial view", CallView::ringingInCallDial},
            {"connecting", CallView::connecting},
            {"incoming card with number", CallView::incomingCardNumber},
            {"incoming card with name and type", CallView::incomingCardName},
            {"transfer overlay", CallView::transferOverlay}};
        for (const char *language : {"en", "ar"}) {
            for (const bool phoneOnly : {false, true}) {
                for (const auto &[name, view] : views)
                    QTest::addRow("%s %s %s", phoneOnly ? "phone only" : "workspace", language, name)
                        << QString::fromLatin1(language) << phoneOnly << view;
            }
        }
    }
    void dialPanelCallViewsKeepTheirControlsApart() {
        QFETCH(QString, language);
        QFETCH(bool, phoneOnly);
        QFETCH(CallView, view);
        DesktopDialPanel *panel = windowFor(language, phoneOnly);
        QVERIFY(panel);
        // The overlay's poll of the transfer manager would close it, with no transfer behind it: time stands.
        std::optional<FakeClock> clock;
        if (view == CallView::transferOverlay)
            clock.emplace();
        calls().emit(stateOf(view));
        QTRY_VERIFY(panel->currentKind() == kindOf(view));
        if (view == CallView::transferOverlay)
            Q_EMIT TransferManager::instance().stateStream(AttendedTransferState::consultationConnected);
        // The permissions come with the workspace's first poll.
        if (auto *call = qobject_cast<InCallView *>(panel->currentView()))
            QTRY_COMPARE_WITH_TIMEOUT(call->callerInfo()->crmButtons(), crmButtonsOf(view), networkWaitMs);
        // The card and the overlay slide into place once, as they first show.
        if (auto *card = qobject_cast<WindowsIncomingCallPanel *>(panel->currentView()))
            QTRY_VERIFY(card->slideAnimation()->state() == QAbstractAnimation::Stopped);
        if (auto *overlay = qobject_cast<AttendedTransferOverlay *>(panel->currentView())) {
            QWidget *content = overlay->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(content);
            QTRY_COMPARE(content->y(), 0);
        }

        const int width = phoneOnly ? 480 : 910;
        QMap<int, QStringList> faults;
        for (const int height : windowHeights()) {
            window_->resize(width, height);
            settleUnder(window_.get(), panel);
            QVERIFY(panel->currentKind() == kindOf(view));
            QStringList found = overlapFaults(panel, panel->bar());
            if (window_->height() != height)
                found.prepend(QStringLiteral("the window holds at %1 px").arg(window_->height()));
            if (!found.isEmpty())
                faults.insert(height, found);
            if (height == 485 || height == 540)
                QVERIFY(settings_test::saveScreenshot(window_.get(),
                                                      QStringLiteral("call_views_%1_%2_%3_%4")
                                                          .arg(phoneOnly ? "phone_only" : "workspace", language)
                                                          .arg(int(view))
                                                          .arg(height)));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(heightsText(faults)));
    }

    void callScreenKeepsItsControlsApart_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("desktopLayout");
        QTest::addColumn<CallScreenShows>("shows");
        const QList<std::pair<const char *, CallScreenShows>> sets{{"in call", CallScreenShows::inCall},
                                                                   {"keypad", CallScreenShows::keypad},
                                                                   {"incoming", CallScreenShows::incoming},
                                                                   {"outgoing", CallScreenShows::outgoing},
                                                                   {"hanging up", CallScreenShows::hangingUp}};
        for (const char *language : {"en", "ar"}) {
            for (const bool desktop : {true, false}) {
                for (const auto &[name, shows] : sets)
                    QTest::addRow("%s %s %s", desktop ? "desktop" : "mobile", language, name)
                        << QString::fromLatin1(language) << desktop << shows;
            }
        }
    }
    void callScreenKeepsItsControlsApart() {
        QFETCH(QString, language);
        QFETCH(bool, desktopLayout);
        QFETCH(CallScreenShows, shows);
        FakeClock clock; // the hanging-up page stays
        PlatformUtils::forceCompactScreens(!desktopLayout);
        const auto restore = qScopeGuard([] { PlatformUtils::forceCompactScreens(false); });

        // A window with the application's navigator, under a permission poll as the phone-only window has one.
        QWidget window;
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(language));
        window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        BottomNavigationCubit::Options options;
        options.interval = std::chrono::hours(1);
        options.startSipRegistration = [] {};
        options.setAppMode = [](AppMode) {};
        auto *permissions = new BottomNavigationCubit(options, &window);
        auto *navigator = new Navigator(&window);
        (new QVBoxLayout(&window))->setContentsMargins(0, 0, 0, 0);
        window.layout()->addWidget(navigator);
        NavigationService::instance().attach(navigator, nullptr);
        const auto detach = qScopeGuard([] { NavigationService::instance().attach(nullptr, nullptr); });
        navigator->pushReplacement(std::make_shared<Route>([] { return new QWidget; }, QStringLiteral("/home")));
        window.resize(480, 768);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(permissions->state().hasPermission(QStringLiteral("leads.create")), networkWaitMs);

        const bool incoming = shows == CallScreenShows::incoming;
        auto call = std::make_shared<ScriptedCall>(
            "fit", incoming ? sip::CallDirection::Incoming : sip::CallDirection::Outgoing, "01001234567");
        RouteArguments arguments{{QStringLiteral("call"), std::any(sip::CallPtr(call))}};
        static_cast<void>(navigator->push(AppRouter::generateRoute({QStringLiteral("/callScreen"), arguments})));
        auto *screen = navigator->topPage()->findChild<CallScreenWidget *>();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(),
                 desktopLayout ? QStringLiteral("windowsCallView") : QStringLiteral("mobileCallView"));
        switch (shows) {
        case CallScreenShows::incoming:
            call->report(*screen->cubit(), sip::CallState::Progress, call);
            break;
        case CallScreenShows::outgoing:
            call->report(*screen->cubit(), sip::CallState::Connecting, call);
            break;
        case CallScreenShows::inCall:
        case CallScreenShows::keypad:
        case CallScreenShows::hangingUp:
            call->report(*screen->cubit(), sip::CallState::Confirmed, call);
            break;
        }
        if (shows == CallScreenShows::keypad)
            screen->cubit()->toggleNumpad();
        if (shows == CallScreenShows::hangingUp)
            call->report(*screen->cubit(), sip::CallState::Ended, call);
        QCOMPARE(screen->showsHangingUpPage(), shows == CallScreenShows::hangingUp);

        QMap<int, QStringList> faults;
        for (const int height : windowHeights()) {
            window.resize(480, height);
            settleUnder(&window, screen);
            if (shows == CallScreenShows::inCall) {
                // Every control of the set: Call Log and Lead with the permissions.
                QVERIFY(screen->findChild<CallActionButton *>(QStringLiteral("Call Log")));
                QVERIFY(screen->findChild<CallActionButton *>(QStringLiteral("Lead")));
            }
            QStringList found = overlapFaults(screen, screen->messageBars());
            if (window.height() != height)
                found.prepend(QStringLiteral("the window holds at %1 px").arg(window.height()));
            if (!found.isEmpty())
                faults.insert(height, found);
            if (height == 485 || height == 540)
                QVERIFY(settings_test::saveScreenshot(&window, QStringLiteral("call_screen_fit_%1_%2_%3_%4")
                                                                   .arg(desktopLayout ? "desktop" : "mobile", language)
                                                                   .arg(int(shows))
                                                                   .arg(height)));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(heightsText(faults)));
    }
};

} // namespace call_views_fit

QTEST_MAIN(call_views_fit::CallViewsFitTest)
#include "test_call_views_fit.moc"
