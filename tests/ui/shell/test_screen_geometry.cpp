#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/phone_side_panel.h"
#include "Features/reporting_features/traffic_display/presentation/windows_traffic_view.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/routing/app_router.h"
#include "core/routing/navigator.h"
#include "core/services/session_hooks.h"
#include "core/services/shared_pref.h"
#include "core/widgets/app_dialog_view.h"
#include "core/widgets/modal_barrier.h"
#include "core/widgets/overlay_layer.h"
#include "dev_server.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include "support/bidi_check.h"
#include "support/dialog_walk.h"
#include "support/every_right.h"
#include "support/glyph_check.h"
#include "support/label_fit.h"
#include "support/screen_test.h"
#include "support/screen_walk.h"
#include "support/shown_text.h"
#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTemporaryDir>

#include <QtTest>

#include <algorithm>
#include <map>

using server_test::await;

namespace screen_geometry {

// The requests the shared client has sent and not yet had answered, each with when it left. An answer or a
// failure takes away the request it belongs to: the oldest pending one of the same method and address.
class PendingRequests : public HttpInterceptor {
public:
    struct Pending {
        QByteArray method;
        QUrl url;
        QElapsedTimer since;
    };
    static QList<Pending> &pending() {
        static QList<Pending> list;
        return list;
    }
    // "GET /api/tickets?page=1 for 5.2 s" of each.
    static QStringList described() {
        QStringList found;
        for (const Pending &each : pending())
            found << QStringLiteral("%1 %2 for %3 s")
                         .arg(QString::fromLatin1(each.method),
                              each.url.path() +
                                  (each.url.hasQuery() ? QStringLiteral("?") + each.url.query() : QString()))
                         .arg(each.since.elapsed() / 1000.0, 0, 'f', 1);
        return found;
    }
    void onRequest(HttpRequest &request) override {
        QElapsedTimer since;
        since.start();
        pending() << Pending{request.method, request.url, since};
    }
    void onResponse(const HttpResponse &response) override { answered(response.request); }
    void onError(HttpException &failure) override { answered(failure.request()); }

private:
    static void answered(const HttpRequest &request) {
        auto &list = pending();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].method == request.method && list[i].url == request.url) {
                list.removeAt(i);
                return;
            }
        }
    }
};

// What in the window is still moving towards where it stays: the finite animations running (a fade, a slide),
// as opposed to the endless ones of spinners and pulses, and the sections' cross-fade.
QStringList settling(const QWidget *window) {
    QStringList moving;
    for (const QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>()) {
        if (animation->state() != QAbstractAnimation::Running || animation->loopCount() == -1)
            continue;
        const auto *property = qobject_cast<const QPropertyAnimation *>(animation);
        const QObject *what = property && property->targetObject() ? property->targetObject() : animation->parent();
        const QByteArray kind = property ? property->propertyName() : QByteArray(animation->metaObject()->className());
        moving << QStringLiteral("%1 of %2#%3")
                      .arg(QString::fromLatin1(kind),
                           QString::fromLatin1(what ? what->metaObject()->className() : "nothing"),
                           what ? what->objectName() : QString());
    }
    if (window->findChild<QWidget *>(QStringLiteral("sectionCrossFade")))
        moving << QStringLiteral("the sections' cross-fade");
    return moving;
}

// Moves every finite animation of the window to where it stops, as if its time had run out: what is read is
// where they end, and waiting them out (the sections' cross-fade, the dialogs' fades and slides, the cards'
// entrances) took most of the walk's time. An animation in a group moves with its group.
void finishAnimations(const QWidget *window) {
    for (QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>()) {
        if (animation->state() != QAbstractAnimation::Running || animation->group() || animation->totalDuration() < 0)
            continue;
        animation->setCurrentTime(animation->direction() == QAbstractAnimation::Forward ? animation->totalDuration()
                                                                                        : 0);
    }
}

// The card a modal layer holds, in the layer's coordinates.
QRect cardOf(const OverlayLayer *layer) {
    if (const auto *barrier = qobject_cast<const ModalBarrier *>(layer))
        return barrier->card() ? barrier->card()->geometry() : QRect();
    if (const auto *dialog = qobject_cast<const AppDialogView *>(layer))
        return dialog->cardRect().toRect();
    QRect largest;
    for (const QWidget *child : layer->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(layer) && child->width() * child->height() > largest.width() * largest.height())
            largest = child->geometry();
    }
    return largest;
}

// The modal layers whose look is their own, not a dialog's card on the shared barrier: an app dialog (its
// blurred backdrop), the side panel, the recording player (black at 65 %), and the phone layout's sheets and
// pop-ups.
bool hasLookOfItsOwn(const OverlayLayer *layer) {
    static const QSet<QString> own = {QStringLiteral("AppDialogView"), QStringLiteral("WindowsSidePanelDialog"),
                                      QStringLiteral("CallListenDialog"), QStringLiteral("CallListPopup"),
                                      QStringLiteral("MobileFilterSheet")};
    return own.contains(QString::fromLatin1(layer->metaObject()->className()));
}

// What is wrong with the dialogs open over the window: a dialog must be a card on a barrier that dims the
// page, and the card must be opaque, in either theme.
QStringList dialogFaults(QWidget *window) {
    QStringList faults;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            faults << QStringLiteral("dialog %1 is a window of its own, with no barrier")
                          .arg(QString::fromLatin1(dialog->metaObject()->className()));
    }
    for (OverlayLayer *layer : window->findChildren<OverlayLayer *>()) {
        if (!layer->isVisible())
            continue;
        const QString name = QString::fromLatin1(layer->metaObject()->className());
        const QRect card = cardOf(layer);
        if (card.width() < 40 || card.height() < 40) {
            faults << name + QStringLiteral(": no card");
            continue;
        }
        // The layer alone, without the window's background: where it paints nothing, its picture stays
        // transparent.
        QImage shot(layer->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        layer->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        const int inset = 4;
        int dimmed = 0, outside = 0;
        for (const QPoint corner : {QPoint(inset, inset), QPoint(layer->width() - 1 - inset, inset),
                                    QPoint(inset, layer->height() - 1 - inset),
                                    QPoint(layer->width() - 1 - inset, layer->height() - 1 - inset)}) {
            if (card.adjusted(-inset, -inset, inset, inset).contains(corner))
                continue;
            ++outside;
            const int alpha = shot.pixelColor(corner).alpha();
            if (alpha == 255) {
                // A backdrop of its own (the page blurred): darker than the page beneath it.
                const QImage beneath = grabBeneath(layer->parentWidget(), layer, QRect(corner, QSize(1, 1)));
                dimmed += qGray(shot.pixel(corner)) <= 0.75 * qGray(beneath.pixel(0, 0)) + 3;
            } else {
                dimmed += alpha >= 0.3 * 255 && alpha <= 0.9 * 255;
            }
        }
        if (outside == 0 || dimmed < outside)
            faults << QStringLiteral("%1: the page beside the card is not dimmed (%2 of %3 corners; alpha %4)")
                          .arg(name)
                          .arg(dimmed)
                          .arg(outside)
                          .arg(shot.pixelColor(inset, inset).alpha());
        if (qobject_cast<const ModalBarrier *>(layer)) {
            const QColor corner = shot.pixelColor(inset, inset);
            if (!card.adjusted(-inset, -inset, inset, inset).contains(QPoint(inset, inset)) &&
                (corner.alpha() < 126 || corner.alpha() > 129 || corner.red() || corner.green() || corner.blue()))
                faults << QStringLiteral("%1: the barrier is not black at 50 % (%2)")
                              .arg(name, corner.name(QColor::HexArgb));
        } else if (!hasLookOfItsOwn(layer)) {
            faults << name + QStringLiteral(": a barrier and card of its own, not the dialogs' shared barrier");
        }
        const QRect inside = card.adjusted(14, 14, -14, -14);
        for (const QPoint at : {inside.center(), QPoint(inside.center().x(), inside.top()),
                                QPoint(inside.left(), inside.center().y()), QPoint(inside.right(), inside.bottom())}) {
            if (shot.pixelColor(at).alpha() != 255) {
                faults << QStringLiteral("%1: the card lets the page through at %2,%3 (alpha %4)")
                              .arg(name)
                              .arg(at.x())
                              .arg(at.y())
                              .arg(shot.pixelColor(at).alpha());
                break;
            }
        }
    }
    return faults;
}

// The screens that show a traffic report: the sections and the route, with what their openers open over them.
bool showsTraffic(const QString &screen) {
    static const QStringList traffic = {QStringLiteral("traffic"), QStringLiteral("trafficIn"),
                                        QStringLiteral("trafficOut"), QStringLiteral("/trafficReport")};
    return traffic.contains(screen.startsWith(u'/') ? screen.section(u'/', 0, 1) : screen.section(u'/', 0, 0));
}

// A traffic screen shows its report; in Arabic every traffic page in the window reads right to left: the page is
// mirrored and every text not centred starts at the right edge.
QStringList trafficFaults(const QString &name, const QWidget *screen, bool arabic) {
    QStringList faults;
    const auto shown = [](const QWidget *view) {
        return qobject_cast<const WindowsTrafficView *>(view) && view->isVisibleTo(view->window());
    };
    if (showsTraffic(name)) {
        const QList<QWidget *> under = screen->findChildren<QWidget *>();
        if (std::none_of(under.begin(), under.end(), shown))
            faults << QStringLiteral("no traffic page is shown");
    }
    if (!arabic)
        return faults;
    for (const QWidget *view : screen->window()->findChildren<QWidget *>()) {
        if (!shown(view))
            continue;
        if (view->layoutDirection() != Qt::RightToLeft)
            faults << QStringLiteral("traffic page runs left to right");
        for (const QLabel *label : view->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(view) || label->text().isEmpty() || (label->alignment() & Qt::AlignHCenter))
                continue;
            const Qt::LayoutDirection reading = label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
            if (!(QStyle::visualAlignment(reading, label->alignment()) & Qt::AlignRight))
                faults << QStringLiteral("traffic text on the left: ") + label->text();
        }
    }
    return faults;
}

// "where: text" of each text the window shows in a right-to-left widget that holds a phone number, an e-mail
// address, a web address or a path outside a left-to-right isolate. Rich text is read as the document it
// shows: its markup ("</p>") is no path.
QStringList unisolatedValues() {
    QStringList found;
    for (const screen_walk::ShownText &shown : screen_walk::shownTexts()) {
        if (!shown.widget)
            continue;
        const bool rightToLeft =
            shown.toolTip ? QGuiApplication::layoutDirection() == Qt::RightToLeft : shown.widget->isRightToLeft();
        const QString text = shown.rich && !shown.document ? shown_text::fromHtml(shown.text) : shown.text;
        if (rightToLeft && !bidi_check::unisolatedRuns(text).isEmpty())
            found << shown.where + QStringLiteral(": ") + text.left(160);
    }
    found.removeDuplicates();
    return found;
}

struct Combination {
    QString language;
    QString mode;
};

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// The sizes every screen is checked at: the smallest common desktop and the commonest one.
const QList<QSize> &checkedSizes() {
    static const QList<QSize> sizes = {QSize(1280, 800), QSize(1920, 1080)};
    return sizes;
}

} // namespace screen_geometry

using namespace screen_geometry;

// Every screen reads whole at the common desktop sizes, in both languages and both themes, with the phone
// panel open as agents work: the walk signs in through the real window, opens each section with its pages
// and dialogs and each route, and checks over the whole window, by the widgets' own geometry, that no label,
// button, tab or placeholder is cut or elided to nothing, no icon is a glyph its font lacks, every dialog is an opaque
// card on a barrier, and Arabic pages run right to left. The SIP registration after sign-in is recorded instead of run:
// there is no registrar here, and no screen's layout depends on it. KIVORA_GEOMETRY_SHOTS=folder saves a picture of
// every screen checked.
class ScreenGeometryTest : public QObject {
    Q_OBJECT

    DevServer server_;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;
    // "en light 1280x800" → screen → faults.
    std::map<QString, std::map<QString, QStringList>> seen_;
    QString combination_;
    QSize size_;
    QString shots_;

    // Waits until every request is answered and nothing moves, then lays out what is pending. Animations are
    // moved to their end as they start. What was still pending when the wait gave up, or nothing.
    QStringList settle() {
        // What a click or a section change queued (shows, deferred deletes) lands before anything is read.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool still = QTest::qWaitFor(
            [&] {
                finishAnimations(window_.get());
                return PendingRequests::pending().isEmpty() && settling(window_.get()).isEmpty();
            },
            screen_test::networkWaitMs);
        if (!still)
            return PendingRequests::described() + settling(window_.get());
        // Lists inside scroll areas lay out one level per pass.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return {};
    }

    // The whole window is read, whatever the screen: the rail and the phone panel beside a section, the dialogs
    // over it.
    void check(const QString &name, QWidget *screen) {
        if (const QStringList pending = settle(); !pending.isEmpty()) {
            seen_[combination_][name] = {
                QStringLiteral("still pending after %1 ms, so not read: ").arg(screen_test::networkWaitMs) +
                pending.join(QStringLiteral("; "))};
            return;
        }
        QStringList faults = label_fit::cutTexts(screen_walk::shownWidgets());
        // Content that needs more room than the window has makes the window grow past the screen.
        if (window_->size() != size_) {
            QStringList tallest;
            for (const QWidget *widget : window_->findChildren<QWidget *>()) {
                const int least = qMax(widget->minimumHeight(), widget->minimumSizeHint().height());
                if (widget->isVisible() && least > size_.height() * 3 / 4)
                    tallest << QStringLiteral("%1#%2 %3")
                                   .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                                   .arg(least);
            }
            faults << QStringLiteral("window grew to %1: %2")
                          .arg(sizeName(window_->size()), tallest.mid(qMax(0, tallest.size() - 6)).join(u' '));
        }
        for (const QString &icon : glyph_check::textIcons(window_.get()))
            faults << QStringLiteral("icon glyph: ") + icon;
        faults << dialogFaults(window_.get());
        const bool arabic = combination_.startsWith(QLatin1String("ar"));
        faults << trafficFaults(name, screen, arabic);
        if (arabic) {
            for (const QString &value : unisolatedValues())
                faults << QStringLiteral("not isolated left to right: ") + value;
        }
        faults.removeDuplicates();
        seen_[combination_][name] = faults;
        if (!shots_.isEmpty()) {
            // A route's picture apart from the section of the same name ("/answeredCalls", "answeredCalls").
            QString file =
                combination_ + (name.startsWith(u'/') ? QStringLiteral(" route ") : QStringLiteral(" ")) + name;
            file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
            window_->grab().save(QDir(shots_).filePath(file + QStringLiteral(".png")));
        }
    }

    void visit(const QString &name, QWidget *screen) {
        check(name, screen);
        // The settings' tabs each show a page of their own, and the profile's asks before signing out.
        for (int tab = 1;; ++tab) {
            auto *button = screen->findChild<QAbstractButton *>(QStringLiteral("settingsTab:%1").arg(tab));
            if (!button || !button->isVisibleTo(window_.get()))
                break;
            screen_test::click(button);
            check(name + QStringLiteral("/settingsTab:%1").arg(tab), screen);
        }
        if (auto *tab = screen->findChild<QAbstractButton *>(QStringLiteral("settingsTab:0")))
            screen_test::click(tab);
        if (auto *signOut = screen->findChild<QAbstractButton *>(QStringLiteral("signOutButton"));
            signOut && signOut->isVisibleTo(window_.get())) {
            screen_test::click(signOut);
            QDialog *question = nullptr;
            QTRY_VERIFY((question = window_->findChild<QDialog *>(QStringLiteral("signOutDialog"))) &&
                        question->isVisible());
            check(name + QStringLiteral("/signOutButton"), screen);
            question->reject();
            QTRY_VERIFY(!window_->findChild<QDialog *>(QStringLiteral("signOutDialog")));
        }
    }

    void openWorkspace() {
        if (!root_->findChild<DashboardLayoutScreen *>())
            root_->navigator()->pushReplacement(
                AppRouter::generateRoute(RouteSettings{QStringLiteral("/home"), std::nullopt}, root_->sipUserAgent()));
        DashboardLayoutScreen *home = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((home = root_->findChild<DashboardLayoutScreen *>()) && home->desktopLayout() &&
                                     home->desktopLayout()->phonePanel(),
                                 screen_test::networkWaitMs);
        QTRY_COMPARE(home->desktopLayout()->phonePanel()->openFactor(), 1.0);
    }

private Q_SLOTS:
    void initTestCase() {
        QElapsedTimer took;
        took.start();
        shots_ = qEnvironmentVariable("KIVORA_GEOMETRY_SHOTS");
        if (!shots_.isEmpty())
            QVERIFY(QDir().mkpath(shots_));
        server_.loadFixtures();
        const quint16 port = server_.start();
        QVERIFY(port != 0);
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("manager@acme.test"), everyRight());
        // The dialogs behind the call-log form's fields need a form with a lead field and a date-and-time field.
        server_.callLogStore().setForm(QStringLiteral("acme"), DevJson::parse(R"({"fields":[
            {"key":"phone_number","label":"Phone","type":"tel","required":true},
            {"key":"direction","label":"Direction","type":"select","required":true,
             "options":[{"id":"inbound","name":"Inbound"},{"id":"outbound","name":"Outbound"}]},
            {"key":"call_date","label":"Call Date","type":"datetime"},
            {"key":"lead_id","label":"Lead","type":"select","options":[]},
            {"key":"notes","label":"Notes","type":"textarea"}],"field_map":{},"rules":[]})"));
        ServerConfig::setServiceDomain(QStringLiteral("localhost:%1").arg(port));
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
        StartupHooks startup;
        installApplicationHooks(startup, SessionHooks::instance());
        WindowManager::setInstance(&windowManager_);
        server_test::openFreshPreferences(preferences_);
        await(setupInjector());
        HttpClientFactory::getClient().addInterceptor(std::make_unique<PendingRequests>());
        SessionHooks::instance().registerSip = [](QString, QString) -> QCoro::Task<void> { co_return; };

        const auto visitor = [this](const QString &name, QWidget *screen) { visit(name, screen); };
        for (const Combination &each : {Combination{QStringLiteral("en"), QStringLiteral("light")},
                                        Combination{QStringLiteral("en"), QStringLiteral("dark")},
                                        Combination{QStringLiteral("ar"), QStringLiteral("light")},
                                        Combination{QStringLiteral("ar"), QStringLiteral("dark")}}) {
            delete root_;
            root_ = nullptr;
            window_.reset();
            await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
            await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), each.language));
            await(SharedPref::preferences().setString(QStringLiteral("mode"), each.mode));
            appModeNotifier().setValue(AppMode::phoneAndDashboard);
            const QSize first = checkedSizes().first();
            combination_ = each.language + QLatin1Char(' ') + each.mode + QLatin1Char(' ') + sizeName(first);
            size_ = first;
            root_ = settings_test::showRootView(window_, windowManager_, first, QStringLiteral("/login"));
            screen_walk::signIn(
                root_, {QStringLiteral("acme"), QStringLiteral("manager@acme.test"), QStringLiteral("Manager#1005")},
                visitor, screen_test::networkWaitMs);
            QVERIFY(!QTest::currentTestFailed());
            for (const QSize size : checkedSizes()) {
                combination_ = each.language + QLatin1Char(' ') + each.mode + QLatin1Char(' ') + sizeName(size);
                size_ = size;
                window_->resize(size);
                openWorkspace();
                QVERIFY(!QTest::currentTestFailed());
                screen_walk::Walk walk(root_);
                walk.sections(visitor, screen_test::networkWaitMs);
                QVERIFY(!QTest::currentTestFailed());
                // The splash screen opens the workspace again by itself after a while, over whatever is shown.
                walk.routes(visitor, {QStringLiteral("/")}, screen_test::networkWaitMs);
                QVERIFY(!QTest::currentTestFailed());
                // The dialogs no opener of the walk reaches, over the workspace and the settings panel.
                openWorkspace();
                dialog_walk::dialogs(root_, visitor, screen_test::networkWaitMs);
                QVERIFY(!QTest::currentTestFailed());
                qInfo().noquote() << combination_ << "walked" << walk.visited().size() << "screens;"
                                  << "not walked:" << walk.skipped().join(QStringLiteral("; "));
            }
        }
        qInfo() << "walks took" << took.elapsed() << "ms";
    }

    void cleanupTestCase() {
        delete root_;
        window_.reset();
        WindowManager::setInstance(nullptr);
    }

    // Each combination reached the same screens as the first: none was left out on the way.
    void everyCombinationWalksEveryScreen() {
        QVERIFY(!seen_.empty());
        // The sign-in's screens show once per sign-in, at the first size.
        QSet<QString> all;
        for (const auto &[combination, screens] : seen_)
            for (const auto &[screen, faults] : screens)
                if (!screen_walk::signInScreens().contains(screen))
                    all.insert(screen);
        QVERIFY2(all.size() > 30, qPrintable(QStringLiteral("only %1 screens").arg(all.size())));
        // Screens reached through a control the walk looks for by name: a renamed control would drop them
        // quietly from every combination at once.
        for (const char *screen :
             {"settings/settingsTab:1", "settings/signOutButton", "answeredCalls/cardsToggle/details",
              "callLogs/editButton/leadSearch", "callLogs/editButton/calendar", "callLogs/editButton/time",
              "performance/dateChip/dateRange", "performance/agentChip/agentPicker", "/settingsPanel/permissionCard",
              "/settingsPanel/panelSignOut"})
            QVERIFY2(all.contains(QLatin1String(screen)), screen);
        for (const auto &[combination, screens] : seen_) {
            QStringList missing;
            for (const QString &screen : all)
                if (!screens.count(screen))
                    missing << screen;
            QVERIFY2(missing.isEmpty(), qPrintable(combination + QStringLiteral(" missed ") + missing.join(u' ')));
        }
    }

    void eachScreenReadsWhole_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("faults");
        for (const auto &[combination, screens] : seen_)
            for (const auto &[screen, faults] : screens)
                QTest::newRow(qPrintable(combination + QLatin1Char(' ') + screen)) << screen << faults;
    }

    void eachScreenReadsWhole() {
        QFETCH(QString, screen);
        QFETCH(QStringList, faults);
        QVERIFY2(faults.isEmpty(), qPrintable(screen + QStringLiteral(":\n  ") + faults.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(ScreenGeometryTest)
#include "test_screen_geometry.moc"
