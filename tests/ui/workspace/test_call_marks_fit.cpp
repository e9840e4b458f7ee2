// What a call's audio lacks, kept beside its controls in the application's window: the workspace's phone panel
// and the phone-only window, at the sizes the window can take on the desks' screens (their smallest too, and at
// 1.5 times scale), in both languages and themes. The lines, the caller, the controls and the hang-up button
// each show in the panel, none over another; where the panel is short, the lines and the controls lie whole on
// the part of the view that scrolls between the header and the hang-up button.

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_audio_marks.h"
#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/call_controls_row.h"
#include "Features/dial_features/dial_panel/presentation/call_header.h"
#include "Features/dial_features/dial_panel/presentation/caller_info.h"
#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"
#include "Features/dial_features/dial_panel/presentation/hangup_section.h"
#include "Features/dial_features/dial_panel/presentation/in_call_keypad.h"
#include "Features/dial_features/dial_panel/presentation/in_call_view.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/windows_phone_only_view.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/locale/locale_cubit.h"
#include "core/services/shared_pref.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"

#include "support/every_right.h"
#include "support/screen_test.h"

#include <QtTest>

using server_test::await;

namespace call_marks_fit {

using screen_test::networkWaitMs;

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// What shows of a widget in the dial panel: where it lies, cut to every widget above it (a scrolled part's
// viewport among them).
QRect inPanel(const QWidget *widget, const QWidget *panel) {
    QRect place = widget->rect();
    for (const QWidget *w = widget; w != panel; w = w->parentWidget()) {
        place.translate(w->pos());
        place &= w->parentWidget()->rect();
    }
    return place;
}

// A confirmed call to a customer the CRM does not know, with everything its audio can lack at once: the
// tallest the call's view gets (the caller's CRM buttons and three lines).
DialPanelState callLackingEverything(bool keypad) {
    DialPanelState state;
    state.showCid = true;
    state.isRegistered = true;
    state.isInCall = true;
    state.callConfirmed = true;
    state.callDirection = QStringLiteral("outgoing");
    state.currentCallState = kivora::sip::CallState::Confirmed;
    state.callNum = QStringLiteral("01001234567");
    state.numberText = QStringLiteral("01001234567");
    state.callDuration = QStringLiteral("02:17");
    state.crmRecordType = QStringLiteral("Customer");
    state.showInCallKeypad = keypad;
    if (keypad) {
        for (const QChar digit : QStringLiteral("12#"))
            state.dtmfDigits.append(DtmfDigit{int(state.dtmfDigits.size()) + 1, digit, DtmfDigitStatus::sent});
    }
    state.callAudio.microphone = CallAudio::Microphone::standIn;
    state.callAudio.standInLabel = QStringLiteral("Built-in Audio Analog Stereo (laptop microphone array)");
    state.callAudio.farEndUnheard = true;
    state.callAudio.refused = CallAudio::Refusal::hold;
    return state;
}

class CallMarksFitTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;

    static DialPanelController &calls() { return sl().get<DialPanelController>(); }

    // The application's window in the language and theme, on the workspace with the phone panel open or on the
    // phone-only window; its dial panel once built.
    DesktopDialPanel *openWindow(const QString &language, const QString &theme, QSize size, bool phoneOnly) {
        SharedPref &store = SharedPref::preferences();
        await(store.setString(QStringLiteral("LOCALE"), language));
        await(store.setString(QStringLiteral("mode"), theme));
        await(store.setBool(QStringLiteral("force_phone_only_mode"), phoneOnly));
        appModeNotifier().setValue(phoneOnly ? AppMode::phoneOnly : AppMode::phoneAndDashboard);
        root_ = settings_test::showRootView(window_, windowManager_, size, QStringLiteral("/home"));
        if (!QTest::qWaitFor([&] { return root_->localeCubit()->state().locale.languageCode == language; }))
            return nullptr;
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

    void settle() {
        for (int pass = 0; pass < 10; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            QCoreApplication::processEvents();
        }
    }

private Q_SLOTS:
    void initTestCase() {
        port_ = settings_test::startSignedInWithEveryRight(server_, windowManager_, preferences_);
        QVERIFY(port_ != 0);
    }

    void cleanup() {
        calls().emit(DialPanelState{});
        delete root_;
        root_ = nullptr;
        window_.reset();
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
    }

    void cleanupTestCase() { WindowManager::setInstance(nullptr); }

    void theLinesStayBesideTheControls_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("phoneOnly");
        QTest::addColumn<bool>("keypad");
        // Screens of 1280×800, 1366×768 and 1920×1080, at their scale and at 1.5 times (logical pixels): the window
        // about as big as the screen, and as small as the application lets it be there (a taskbar taken off).
        const QList<QSize> workspace{{1280, 800}, {1100, 760}, {1366, 768}, {1100, 728}, {1920, 1080},
                                     {853, 533},  {853, 506},  {910, 512},  {910, 485},  {1280, 693}};
        const QList<QSize> phoneOnly{{600, 800}, {480, 700}, {480, 728}, {480, 506}, {480, 485}, {600, 693}};
        for (const char *language : {"en", "ar"}) {
            for (const char *theme : {"light", "dark"}) {
                for (const QSize size : workspace)
                    QTest::addRow("workspace %s %s %s", language, theme, qPrintable(sizeName(size)))
                        << QString::fromLatin1(language) << QString::fromLatin1(theme) << size << false << false;
                for (const QSize size : phoneOnly)
                    QTest::addRow("phone only %s %s %s", language, theme, qPrintable(sizeName(size)))
                        << QString::fromLatin1(language) << QString::fromLatin1(theme) << size << true << false;
            }
            QTest::addRow("workspace %s keypad 910x485", language)
                << QString::fromLatin1(language) << QStringLiteral("light") << QSize(910, 485) << false << true;
            QTest::addRow("phone only %s keypad 480x485", language)
                << QString::fromLatin1(language) << QStringLiteral("dark") << QSize(480, 485) << true << true;
        }
    }
    void theLinesStayBesideTheControls() {
        QFETCH(QString, language);
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        QFETCH(bool, phoneOnly);
        QFETCH(bool, keypad);
        calls().emit(callLackingEverything(keypad));
        DesktopDialPanel *panel = openWindow(language, theme, size, phoneOnly);
        QVERIFY(panel);
        settle();
        auto *view = qobject_cast<InCallView *>(panel->currentView());
        QVERIFY(view);
        QCOMPARE(view->audioMarks()->marks(),
                 (QList<CallAudioMark>{CallAudioMark::standInMicrophone, CallAudioMark::farEndUnheard,
                                       CallAudioMark::holdRefused}));
        QWidget *controls = keypad ? static_cast<QWidget *>(view->keypad()) : view->controlsRow();
        const QList<std::pair<const char *, QWidget *>> parts{
            {"header", view->header()},
            {"caller", view->findChild<QWidget *>(QStringLiteral("callerArea"))},
            {"lines", view->audioMarks()},
            {"controls", controls},
            {"hang-up", view->hangupSection()->hangupButton()}};
        QStringList faults;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QRect area = inPanel(parts[i].second, panel);
            // The caller gives way first: it may be left no room at all.
            const bool givesWay = i == 1 && area.isEmpty();
            if (!parts[i].second->isVisible() || (!givesWay && (area.isEmpty() || !panel->rect().contains(area))))
                faults << QStringLiteral("%1 at %2,%3 %4x%5 outside the panel's %6x%7")
                              .arg(parts[i].first)
                              .arg(area.x())
                              .arg(area.y())
                              .arg(area.width())
                              .arg(area.height())
                              .arg(panel->width())
                              .arg(panel->height());
            for (qsizetype j = i + 1; j < parts.size(); ++j) {
                if (area.intersects(inPanel(parts[j].second, panel)))
                    faults << QStringLiteral("%1 over %2").arg(parts[i].first, parts[j].first);
            }
        }
        // The lines and the controls whole on the part that scrolls.
        const QWidget *middle = view->findChild<QWidget *>(QStringLiteral("callMiddle"));
        for (const QWidget *part : {static_cast<QWidget *>(view->audioMarks()), controls}) {
            if (!middle || !middle->isAncestorOf(part) ||
                !middle->rect().contains(QRect(part->mapTo(middle, QPoint(0, 0)), part->size())))
                faults << QStringLiteral("%1 not whole on the scrolling part").arg(part->objectName());
        }
        // Each line shows its words whole; lines the view has no room for scroll into sight.
        for (QLabel *line : view->audioMarks()->findChildren<QLabel *>(QStringLiteral("callAudioMarkText"))) {
            if (line->isVisible() && line->height() < line->heightForWidth(line->width()))
                faults << QStringLiteral("\"%1\" cut to %2 px").arg(line->text()).arg(line->height());
        }
        // A picture of what stays on screen once the section's cross-fade is over.
        QTRY_VERIFY(!root_->findChild<QWidget *>(QStringLiteral("sectionCrossFade")));
        QVERIFY(settings_test::saveScreenshot(window_.get(), QStringLiteral("call_marks_%1_%2_%3_%4%5")
                                                                 .arg(phoneOnly ? "phone_only" : "workspace", language,
                                                                      theme, sizeName(size), keypad ? "_keypad" : "")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

} // namespace call_marks_fit

QTEST_MAIN(call_marks_fit::CallMarksFitTest)
#include "test_call_marks_fit.moc"
