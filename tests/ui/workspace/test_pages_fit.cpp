// The overview's statistic cards and the settings' profile in the application's window, beside the open phone
// panel, at the desks' common sizes and in both languages: every figure, value and control lies inside the page.

#include "Features/dashboard_feature/presentation/windows/active_call_list.h"
#include "Features/dashboard_feature/presentation/windows/active_calls_card.h"
#include "Features/dashboard_feature/presentation/windows/windows_home.h"
#include "Features/dashboard_feature/presentation/windows/windows_stat_card.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/phone_side_panel.h"
#include "Features/layout/presentation/windows_phone_only_view.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "core/app/app_mode.h"
#include "core/locale/locale_cubit.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "core/utils/bidi_text.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"

#include "support/label_fit.h"
#include "support/screen_test.h"
#include "support/shown_text.h"
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <QtTest>

using server_test::await;

namespace pages_fit {

using screen_test::networkWaitMs;

// The window sizes of the desks, and the one where the overview's cards were first seen to lose their figures.
const QList<QSize> deskSizes{{1280, 800}, {1440, 900}, {1728, 972}, {1920, 1080}};

// A name and an address far longer than any page is wide, without a place to wrap in the address.
const QString longFirstName = QStringLiteral("Maximiliana Alexandrina Konstantina Evangelina");
const QString longLastName =
    QStringLiteral("Papadopoulou-Vanderbilt-Oyelaran-Ramakrishnan de la Fuente y Montgomery-"
                   "Abernathy-Wolfeschlegelsteinhausenbergerdorff of the Northern Support Desk");
const QString longEmail = QStringLiteral("maximiliana.alexandrina.konstantina.evangelina.papadopoulou-vanderbilt-"
                                         "oyelaran-ramakrishnan-montgomery-abernathy@contact-centre-operations."
                                         "northern-support-desk.acme-holdings.test");

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// Where a widget lies, in the window's coordinates.
QRect inWindow(const QWidget *widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

// Why the widget does not lie whole inside the area (window coordinates), or empty.
QString outside(const QWidget *widget, const QRect &area) {
    const QRect where = inWindow(widget);
    if (!widget->isVisible())
        return QStringLiteral("%1 hidden").arg(label_fit::nameOf(widget));
    if (where.isEmpty() || !area.contains(where))
        return QStringLiteral("%1 at (%2,%3 %4x%5) outside (%6,%7 %8x%9)")
            .arg(label_fit::nameOf(widget))
            .arg(where.x())
            .arg(where.y())
            .arg(where.width())
            .arg(where.height())
            .arg(area.x())
            .arg(area.y())
            .arg(area.width())
            .arg(area.height());
    return {};
}

// Lets the window's layouts run until nothing in it moves: a resize posts layout requests that post more (the
// phone panel takes its columns for the new width, the section then gets what is left).
void settleLayouts(QWidget *window) {
    const auto places = [window] {
        QList<QRect> all{window->geometry()};
        for (const QWidget *widget : window->findChildren<QWidget *>())
            all << QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
        return all;
    };
    QList<QRect> before;
    for (int pass = 0; pass < 50 && places() != before; ++pass) {
        before = places();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

// Why a grid does not show each card's figure, or empty: each card inside the grid, its value inside the card,
// and the grid no taller than its cards (no empty band under them).
QString figuresHidden(const StatGrid *grid) {
    QStringList faults;
    int lowest = 0;
    for (int i = 0; i < 4; ++i) {
        const WindowsStatCard *card = grid->card(i);
        const QRect box = card->geometry();
        lowest = std::max(lowest, box.bottom());
        if (!card->isVisible() || box.isEmpty() || !grid->rect().contains(box))
            faults << QStringLiteral("card \"%1\" at (%2,%3 %4x%5) outside the grid (%6x%7)")
                          .arg(card->data().title)
                          .arg(box.x())
                          .arg(box.y())
                          .arg(box.width())
                          .arg(box.height())
                          .arg(grid->width())
                          .arg(grid->height());
        const QRectF value = card->valueRect();
        if (!QRectF(card->rect()).contains(value))
            faults << QStringLiteral("card \"%1\" has no room for its figure (%2 px high)")
                          .arg(card->data().title)
                          .arg(box.height());
    }
    if (grid->height() - 1 - lowest > 1)
        faults << QStringLiteral("an empty band of %1 px under the cards").arg(grid->height() - 1 - lowest);
    return faults.join(QStringLiteral("; "));
}

class PagesFitTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;

    void signIn(const QString &firstName, const QString &lastName, const QString &email) {
        SharedPref &store = SharedPref::preferences();
        HttpClient plain;
        const HttpResponse login =
            await(plain.post(QUrl(QStringLiteral("http://acme.localhost:%1/api/login").arg(port_)),
                             Json{{"email", "manager@acme.test"}, {"password", "Manager#1005"}}));
        const Json data = login.json()["data"];
        const QString token = QString::fromStdString(data["access_token"].get<std::string>());
        await(store.setString(QStringLiteral("accessToken"), token));
        await(store.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        await(store.setString(QStringLiteral("statuses"), QString::fromStdString(data["statuses"].dump())));
        await(store.setBool(QStringLiteral("showCid"), true));
        await(store.setString(QStringLiteral("firstName"), firstName));
        await(store.setString(QStringLiteral("lastName"), lastName));
        await(store.setString(QStringLiteral("sipExtension"), QStringLiteral("1005")));
        await(store.setString(QStringLiteral("email"), email));
        HttpClientFactory::setAuthorizationHeader(token);
    }

    // The application's window on the workspace, in the language and theme, with the phone panel open beside
    // the landing section (or the phone-only window when compact).
    void openWorkspace(const QString &language, const QString &theme, QSize size, bool compact = false) {
        SharedPref &store = SharedPref::preferences();
        await(store.setString(QStringLiteral("LOCALE"), language));
        await(store.setString(QStringLiteral("mode"), theme));
        // The compact mode is the agent's own choice in the facilities.
        await(store.setBool(QStringLiteral("force_phone_only_mode"), compact));
        appModeNotifier().setValue(compact ? AppMode::phoneOnly : AppMode::phoneAndDashboard);
        root_ = settings_test::showRootView(window_, windowManager_, size, QStringLiteral("/home"));
        QTRY_COMPARE(root_->localeCubit()->state().locale.languageCode, language);
        if (compact) {
            QTRY_VERIFY_WITH_TIMEOUT(root_->findChild<WindowsPhoneOnlyView *>(), networkWaitMs);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(dashboard() && dashboard()->desktopLayout(), networkWaitMs);
        QTRY_VERIFY(dashboard()->desktopLayout()->phonePanel() &&
                    dashboard()->desktopLayout()->phonePanel()->isVisible());
    }

    DashboardLayoutScreen *dashboard() const { return root_->findChild<DashboardLayoutScreen *>(); }

    // The open phone panel at the window's end side, the section filling the room between it and the rail.
    void phonePanelBesideTheSection() {
        DesktopLayout *layout = dashboard()->desktopLayout();
        const QRect panel = inWindow(layout->phonePanel());
        const QRect section = sectionArea();
        const QRect window = window_->rect();
        const bool rtl = layout->layoutDirection() == Qt::RightToLeft;
        QVERIFY2(window.contains(panel) && window.contains(section) && !panel.intersects(section) &&
                     (rtl ? panel.left() == 0 && section.left() == panel.right() + 1
                          : panel.right() == window.right() && section.right() + 1 == panel.left()),
                 qPrintable(QStringLiteral("panel %1..%2, section %3..%4 in %5 px")
                                .arg(panel.left())
                                .arg(panel.right())
                                .arg(section.left())
                                .arg(section.right())
                                .arg(window.width())));
    }

    // Where the section's page may show: the window beside the rail and the phone panel.
    QRect sectionArea() const {
        DesktopLayout *layout = dashboard()->desktopLayout();
        return inWindow(layout->content());
    }

    // A picture once the section's cross-fade and the overview's entrance are over: what stays on screen.
    void save(const QString &name) {
        QTRY_VERIFY(!root_->findChild<QWidget *>(QStringLiteral("sectionCrossFade")));
        if (auto *page = root_->findChild<WindowsHome *>(); page && page->isVisible())
            QTRY_VERIFY(!page->scrollArea()->graphicsEffect());
        QVERIFY(settings_test::saveScreenshot(window_.get(), name));
    }

private Q_SLOTS:
    void initTestCase() {
        port_ = settings_test::startServerAndShell(server_, windowManager_);
        QVERIFY(port_ != 0);
    }

    void cleanupTestCase() { WindowManager::setInstance(nullptr); }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
        await(SharedPref::preferences().setString(QStringLiteral("serverMode"), QStringLiteral("local")));
        server_.clearFaults();
        server_.setDashboardScenario(QStringLiteral("acme"), "fixture");
        DevJson rights = DevJson::array();
        for (const char *name :
             {"phone", "reporting.dashboard.blocks", "reporting.dashboard.users", "reporting.dashboard.calls"})
            rights.push_back(name);
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("manager@acme.test"), rights);
    }

    void cleanup() {
        delete root_;
        root_ = nullptr;
        window_.reset();
        appModeNotifier().setValue(AppMode::phoneAndDashboard);
    }

    // Each row opens the overview at one desk size and then takes the window through every other, as an agent
    // moving it between screens: at each, every card of every grid shows its figure.
    void overviewCardsKeepTheirFiguresAcrossWidths_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("start");
        for (const char *language : {"en", "ar"}) {
            for (const char *theme : {"light", "dark"}) {
                for (int start = 0; start < deskSizes.size(); ++start)
                    QTest::addRow("%s %s from %s", language, theme, qPrintable(sizeName(deskSizes[start])))
                        << QString::fromLatin1(language) << QString::fromLatin1(theme) << start;
            }
        }
    }
    void overviewCardsKeepTheirFiguresAcrossWidths() {
        QFETCH(QString, language);
        QFETCH(QString, theme);
        QFETCH(int, start);
        signIn(QStringLiteral("Lina"), QStringLiteral("Haddad"), QStringLiteral("manager@acme.test"));
        openWorkspace(language, theme, deskSizes[start]);
        if (QTest::currentTestFailed())
            return;
        WindowsHome *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = root_->findChild<WindowsHome *>()) && !page->showsLoading(), networkWaitMs);
        const QList<StatGrid *> grids{page->reportGrid(), page->outboundGrid(), page->channelsGrid()};
        for (int step = 0; step < deskSizes.size(); ++step) {
            const QSize size = deskSizes[(start + step) % deskSizes.size()];
            window_->resize(size);
            QCOMPARE(window_->size(), size);
            settleLayouts(window_.get());
            phonePanelBesideTheSection();
            for (StatGrid *grid : grids) {
                QVERIFY(grid->isVisible());
                const QString where = sizeName(size) + QStringLiteral(" ") + grid->parentWidget()->objectName();
                QTRY_VERIFY2(figuresHidden(grid).isEmpty(),
                             qPrintable(where + QStringLiteral(": ") + figuresHidden(grid)));
                // Brought into view, each figure shows on screen, beside the phone panel.
                for (int i = 0; i < 4; ++i) {
                    WindowsStatCard *card = grid->card(i);
                    const auto offPage = [&] {
                        page->scrollArea()->ensureWidgetVisible(card, 0, 0);
                        const QRect shown = inWindow(page->scrollArea()->viewport()) & sectionArea();
                        return !shown.contains(card->valueRect().toAlignedRect().translated(inWindow(card).topLeft()));
                    };
                    // The page slides into place once, as it first shows, and settles after each resize.
                    QTRY_VERIFY2(!offPage(), qPrintable(where + QStringLiteral(": the figure of \"") +
                                                        card->data().title + QStringLiteral("\" off the page")));
                }
            }
            page->scrollArea()->ensureWidgetVisible(page->reportGrid(), 0, 0);
            save(QStringLiteral("overview_%1_%2_%3").arg(language, theme, sizeName(size)));
        }
    }

    // The fixture's live calls beside the open phone panel, at the laptops' and the 1920-px screens' sizes, the
    // last also at 1.5 times scale (1280x720 logical): each row keeps its INBOUND or OUTBOUND chip, the number
    // giving way first (cut with "…" after its first digits), and no part of a row lies over another.
    void liveCallRowsKeepTheirDirection_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        for (const char *language : {"en", "ar"}) {
            for (const char *theme : {"light", "dark"}) {
                for (const QSize size : {QSize(1280, 800), QSize(1366, 768), QSize(1920, 1080), QSize(1280, 720)})
                    QTest::addRow("%s %s %s", language, theme, qPrintable(sizeName(size)))
                        << QString::fromLatin1(language) << QString::fromLatin1(theme) << size;
            }
        }
    }
    void liveCallRowsKeepTheirDirection() {
        QFETCH(QString, language);
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        signIn(QStringLiteral("Lina"), QStringLiteral("Haddad"), QStringLiteral("manager@acme.test"));
        openWorkspace(language, theme, size);
        if (QTest::currentTestFailed())
            return;
        WindowsHome *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = root_->findChild<WindowsHome *>()) && !page->showsLoading(), networkWaitMs);
        settleLayouts(window_.get());
        phonePanelBesideTheSection();
        const ActiveCallList *list = page->activeCalls()->list();
        QTRY_COMPARE(int(list->channels().size()), 3);
        for (int row = 0; row < 3; ++row) {
            const dashboard::ChannelInfo &channel = list->channels()[size_t(row)];
            const QString where = QStringLiteral("row %1 at %2 px").arg(row).arg(list->width());
            const ActiveCallList::RowParts parts = list->rowParts(row);
            QVERIFY2(!parts.direction.isEmpty(), qPrintable(where + QStringLiteral(": the direction chip gave way")));
            const QRect rowBox(0, row * ActiveCallList::rowHeight, list->width(), ActiveCallList::rowHeight);
            const QList<std::pair<const char *, QRect>> boxes{{"number", parts.number},
                                                              {"direction", parts.direction},
                                                              {"duration", parts.duration},
                                                              {"status", parts.status},
                                                              {"Spy", list->spyButtonRect(row)}};
            for (qsizetype i = 0; i < boxes.size(); ++i) {
                if (boxes[i].second.isEmpty())
                    continue;
                QVERIFY2(rowBox.contains(boxes[i].second),
                         qPrintable(where + QStringLiteral(": ") + QLatin1String(boxes[i].first) +
                                    QStringLiteral(" outside the row")));
                for (qsizetype j = i + 1; j < boxes.size(); ++j)
                    QVERIFY2(!boxes[i].second.intersects(boxes[j].second),
                             qPrintable(where + QStringLiteral(": ") + QLatin1String(boxes[i].first) +
                                        QStringLiteral(" over ") + QLatin1String(boxes[j].first)));
            }
            // The number whole, or its first digits and "…".
            const QString number = withoutIsolates(list->shownNumber(row));
            const QString whole = *channel.callerIdNum;
            QVERIFY2(number == whole ||
                         (number.endsWith(QChar(0x2026)) && number.size() > 4 && whole.startsWith(number.chopped(1))),
                     qPrintable(where + QStringLiteral(": the number shows as ") + number));
        }
        page->scrollArea()->ensureWidgetVisible(page->activeCalls(), 0, 0);
        save(QStringLiteral("live_calls_%1_%2_%3").arg(language, theme, sizeName(size)));
    }

    // A very long name and address: the avatar, every value and the whole Sign Out button stay inside the page,
    // the name and the values cut with the whole text as their tooltip.
    void aLongNameKeepsTheProfileOnThePage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        for (const char *language : {"en", "ar"}) {
            for (const char *theme : {"light", "dark"}) {
                for (const QSize size : {QSize(1280, 800), QSize(1440, 900), QSize(1920, 1080)})
                    QTest::addRow("%s %s %s", language, theme, qPrintable(sizeName(size)))
                        << QString::fromLatin1(language) << QString::fromLatin1(theme) << size << false;
                QTest::addRow("%s %s compact", language, theme)
                    << QString::fromLatin1(language) << QString::fromLatin1(theme) << QSize(480, 800) << true;
            }
        }
    }
    void aLongNameKeepsTheProfileOnThePage() {
        QFETCH(QString, language);
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        signIn(longFirstName, longLastName, longEmail);
        openWorkspace(language, theme, size, compact);
        if (QTest::currentTestFailed())
            return;
        if (compact) {
            QAbstractButton *settings = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (settings = root_->findChild<QAbstractButton *>(QStringLiteral("phoneOnlySettingsButton"))) &&
                    settings->isVisible(),
                networkWaitMs);
            QTest::mouseClick(settings, Qt::LeftButton);
        } else {
            dashboard()->sections()->emit(DashboardSection::settings);
        }
        CompactSettingsView *view = nullptr;
        QTRY_VERIFY((view = root_->findChild<CompactSettingsView *>()) && view->isVisible());
        QTRY_VERIFY(view->findChild<QAbstractButton *>(QStringLiteral("signOutButton")));
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
        QVERIFY(scroll);
        // The view builds its page again when the device lists arrive: the page is looked up where used.
        settleLayouts(window_.get());
        if (!compact)
            phonePanelBesideTheSection();
        // The page is as wide as the room the view gives it.
        QCOMPARE(scroll->widget()->width(), scroll->viewport()->width());
        const QRect area = compact ? inWindow(window_.get()) : sectionArea();
        QTRY_VERIFY2(outside(view, area).isEmpty(), qPrintable(outside(view, area))); // slid into place
        save(QStringLiteral("profile_%1_%2_%3")
                 .arg(language, theme, compact ? QStringLiteral("compact") : sizeName(size)));

        const QString fullName = longFirstName + QLatin1Char(' ') + longLastName;
        QList<QWidget *> parts{view->findChild<QWidget *>(QStringLiteral("profileInitials")),
                               view->findChild<QWidget *>(QStringLiteral("profileName")),
                               view->findChild<QWidget *>(QStringLiteral("profileExtension")),
                               view->findChild<QWidget *>(QStringLiteral("connectionStatus")),
                               view->findChild<QWidget *>(QStringLiteral("signOutButton"))};
        QWidget *profile = scroll->widget();
        const QList<QLabel *> values = profile->findChildren<QLabel *>(QStringLiteral("settingsInfoValue"));
        QCOMPARE(values.size(), 3); // name, extension, e-mail
        for (QLabel *value : values)
            parts << value;
        for (QLabel *label : profile->findChildren<QLabel *>(QStringLiteral("settingsInfoLabel")))
            parts << label;
        for (QWidget *part : parts) {
            QVERIFY(part);
            scroll->ensureWidgetVisible(part, 0, 0);
            const QRect shown = inWindow(scroll->viewport()) & area;
            QVERIFY2(outside(part, shown).isEmpty(), qPrintable(outside(part, shown)));
            if (auto *label = qobject_cast<QLabel *>(part))
                QVERIFY2(label_fit::cut(label).isEmpty(), qPrintable(label_fit::cut(label)));
        }
        auto *signOut = view->findChild<QPushButton *>(QStringLiteral("signOutButton"));
        QVERIFY2(label_fit::cut(signOut).isEmpty(), qPrintable(label_fit::cut(signOut)));
        QVERIFY(signOut->width() >= signOut->sizeHint().width());

        // What is cut tells the whole of it.
        QList<QLabel *> named{view->findChild<QLabel *>(QStringLiteral("profileName"))};
        named << values;
        int cut = 0;
        for (QLabel *label : named) {
            const QString full = withoutIsolates(label->property("fullText").toString());
            QVERIFY2(!full.isEmpty(), qPrintable(label_fit::nameOf(label) + QStringLiteral(" has no full text")));
            if (withoutIsolates(label->text()) == full)
                continue;
            ++cut;
            QCOMPARE(shown_text::ofToolTip(label->toolTip()), full);
        }
        QCOMPARE(
            withoutIsolates(view->findChild<QLabel *>(QStringLiteral("profileName"))->property("fullText").toString()),
            fullName);
        QVERIFY2(cut >= 3,
                 qPrintable(QStringLiteral("%1 of the name and the values cut").arg(cut))); // name twice, e-mail
    }
};

} // namespace pages_fit

QTEST_MAIN(pages_fit::PagesFitTest)
#include "test_pages_fit.moc"
