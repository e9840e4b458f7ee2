// The list pages' headers and the navigation rail in the application's window, at the widths and heights agents
// use, beside the open phone panel and beside a ringing call's wide panel, in both languages: no part of a header
// lies over another or is cut by the page, the count and the add button read whole, and no entry of the rail is
// drawn under its phone button.

#include "Features/crm_features/call_logs_features/presentation/desktop/windows_call_logs_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"
#include "Features/crm_features/shared/presentation/call_list_page.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/navigation_rail.h"
#include "Features/layout/presentation/phone_side_panel.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "core/utils/bidi_text.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"

#include "support/every_right.h"
#include "support/label_fit.h"
#include "support/screen_test.h"
#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <QtTest>

#include <algorithm>

using server_test::await;

namespace page_headers {

using screen_test::networkWaitMs;

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

QRect inWindow(const QWidget *widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

// The part of a widget its parents let show, in the window's coordinates.
QRect shownPart(const QWidget *widget) {
    QRect shown = inWindow(widget);
    for (const QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        shown &= inWindow(up);
    return shown;
}

// Whether the widget sits in a strip that scrolls sideways: what it cuts of a chip is scrolled away, not lost.
bool scrolls(const QWidget *widget) {
    for (const QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(up))
            return area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    }
    return false;
}

QString describe(const QRect &box) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

struct Part {
    QString name;
    QWidget *widget;
};

// What is wrong with the parts of a header: one cut by the page (outside a scrolling strip), or two drawn over
// each other.
QStringList overlaps(const QList<Part> &parts) {
    QStringList faults;
    for (const Part &part : parts) {
        if (!scrolls(part.widget) && shownPart(part.widget) != inWindow(part.widget))
            faults << QStringLiteral("%1 at %2 shows only %3")
                          .arg(part.name, describe(inWindow(part.widget)), describe(shownPart(part.widget)));
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        for (qsizetype j = i + 1; j < parts.size(); ++j) {
            const QRect a = shownPart(parts[i].widget);
            const QRect b = shownPart(parts[j].widget);
            if (a.intersects(b))
                faults << QStringLiteral("%1 %2 and %3 %4 overlap")
                              .arg(parts[i].name, describe(a), parts[j].name, describe(b));
        }
    }
    return faults;
}

// A label that must read whole: all of its text, with its number.
QStringList notWhole(const QString &name, const QLabel *label) {
    QStringList faults;
    const QString full =
        withoutIsolates(label->property("fullText").isValid() ? label->property("fullText").toString() : label->text());
    const QString shown = withoutIsolates(label->text());
    if (shown != full || shown.contains(QChar(0x2026)))
        faults << QStringLiteral("%1 shows \"%2\" of \"%3\"").arg(name, shown, full);
    if (const QString cut = label_fit::cut(label); !cut.isEmpty())
        faults << name + QStringLiteral(": ") + cut;
    if (shown.isEmpty() || !shown.at(0).isDigit())
        faults << QStringLiteral("%1 \"%2\" has no number first").arg(name, shown);
    return faults;
}

// Whether anything in the window still moves towards where it stays: the sections' cross-fade, or a finite
// animation (a fade-in), as opposed to the endless ones of spinners.
bool moving(const QWidget *window) {
    if (window->findChild<QWidget *>(QStringLiteral("sectionCrossFade")))
        return true;
    const QList<QAbstractAnimation *> animations = window->findChildren<QAbstractAnimation *>();
    return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation *each) {
        return each->state() == QAbstractAnimation::Running && each->loopCount() != -1;
    });
}

struct Page {
    DashboardSection section;
    bool crm;
};

Page pageNamed(const QString &name) {
    if (name == u"contacts")
        return {DashboardSection::contacts, true};
    if (name == u"leads")
        return {DashboardSection::leads, true};
    if (name == u"tickets")
        return {DashboardSection::tickets, true};
    if (name == u"callLogs")
        return {DashboardSection::callLogs, true};
    if (name == u"answered")
        return {DashboardSection::answeredCalls, false};
    if (name == u"missed")
        return {DashboardSection::missedCalls, false};
    return {DashboardSection::outboundCalls, false};
}

// The CRM section's view shown now, with its count label.
QWidget *crmView(const QWidget *root, QLabel **count) {
    QWidget *view = nullptr;
    if (auto *contacts = root->findChild<WindowsContactsView *>(); contacts && contacts->isVisible()) {
        view = contacts;
        *count = contacts->countLabel();
    } else if (auto *leads = root->findChild<WindowsLeadsView *>(); leads && leads->isVisible()) {
        view = leads;
        *count = leads->findChild<QLabel *>(QStringLiteral("leadsCount"));
    } else if (auto *tickets = root->findChild<WindowsTicketsView *>(); tickets && tickets->isVisible()) {
        view = tickets;
        *count = tickets->countLabel();
    } else if (auto *logs = root->findChild<WindowsCallLogsView *>(); logs && logs->isVisible()) {
        view = logs;
        *count = logs->findChild<QLabel *>(QStringLiteral("callLogsCount"));
    }
    return view;
}

// The parts of a CRM page's header and of its search line: badge, title, count, view toggle, Refresh, the add
// button, the search field and each status chip.
QList<Part> crmParts(QWidget *view, QLabel *count, QAbstractButton **add) {
    QList<Part> parts;
    // The badge, the title and the count stand together; the header holds them and the buttons.
    for (QLabel *label : count->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->isVisible())
            parts << Part{label->objectName().isEmpty() ? QStringLiteral("badge") : label->objectName(), label};
    }
    QWidget *header = count->parentWidget();
    while (header && !header->objectName().endsWith(u"Header"))
        header = header->parentWidget();
    if (!header)
        return parts;
    for (const char *name : {"viewToggle", "refreshButton"})
        parts << Part{QString::fromLatin1(name), header->findChild<QWidget *>(QString::fromLatin1(name))};
    for (QAbstractButton *button : header->findChildren<QAbstractButton *>()) {
        const QString name = button->objectName();
        if ((name.startsWith(u"add") || name == u"newTicketButton") && button->isVisible()) {
            parts << Part{name, button};
            *add = button;
        }
    }
    QLineEdit *search = nullptr;
    for (QLineEdit *field : view->findChildren<QLineEdit *>()) {
        if (field->objectName().endsWith(u"Search") && field->isVisible())
            search = field;
    }
    if (search) {
        parts << Part{search->objectName(), search};
        for (QAbstractButton *chip : search->parentWidget()->findChildren<QAbstractButton *>()) {
            if (chip->isVisible() && !search->isAncestorOf(chip))
                parts << Part{QStringLiteral("chip \"%1\"").arg(chip->text()), chip};
        }
    }
    return parts;
}

// The parts of a call-list page's header and toolbar: tile, title, subtitle, each statistic shown, the search
// field, the date filter, the view switch and Refresh.
QList<Part> callListParts(CallListPage *page) {
    QList<Part> parts;
    // The tile, the title and the subtitle stand together.
    auto *title = page->findChild<QLabel *>(QStringLiteral("pageTitle"));
    for (QLabel *label : title->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->isVisible())
            parts << Part{label->objectName().isEmpty() ? QStringLiteral("subtitle") : label->objectName(), label};
    }
    for (const char *name : {"callSearch", "dateFilterButton", "cardsToggle", "tableToggle", "refreshButton"})
        parts << Part{QString::fromLatin1(name), page->findChild<QWidget *>(QString::fromLatin1(name))};
    if (auto *clear = page->findChild<QWidget *>(QStringLiteral("dateFilterClear")); clear && clear->isVisible())
        parts << Part{QStringLiteral("dateFilterClear"), clear};
    for (QWidget *chip : page->header()->findChildren<QWidget *>()) {
        if (chip->objectName().startsWith(u"statChip:") && chip->isVisible())
            parts << Part{chip->objectName(), chip};
    }
    return parts;
}

// The columns of a widget, in the window's coordinates, where its text is drawn: those with a pixel far from the
// commonest colour of its picture (the ground it is drawn on).
std::pair<int, int> inkedColumns(QWidget *window, const QWidget *widget) {
    const QRect box(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const QImage picture = window->grab(box).toImage().scaled(box.size());
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    int first = -1;
    int last = -1;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb pixel = picture.pixel(x, y);
            if (std::abs(qRed(pixel) - qRed(ground)) + std::abs(qGreen(pixel) - qGreen(ground)) +
                    std::abs(qBlue(pixel) - qBlue(ground)) >
                120) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? std::pair{-1, -1} : std::pair{box.left() + first, box.left() + last};
}

// What is wrong with where a call-list page's title and subtitle are drawn: each reads beside the page's tile, on
// the side of it where the page's lines start, whether the header shares its line with the statistics or not.
QStringList besideTheTile(CallListPage *page) {
    QStringList faults;
    auto *tile = page->header()->findChild<QLabel *>(QStringLiteral("pageTile"));
    if (!tile)
        return {QStringLiteral("no tile")};
    QWidget *window = page->window();
    const QRect tileBox(tile->mapTo(window, QPoint(0, 0)), tile->size());
    const bool rightToLeft = page->isRightToLeft();
    for (const char *name : {"pageTitle", "pageSubtitle"}) {
        const auto *label = page->header()->findChild<QLabel *>(QString::fromLatin1(name));
        const auto [first, last] = inkedColumns(window, label);
        if (first < 0) {
            faults << QStringLiteral("%1 draws nothing").arg(QString::fromLatin1(name));
            continue;
        }
        // The tile and the texts are 14 apart; a glyph's side bearing adds a pixel or two.
        const int gap = rightToLeft ? tileBox.left() - last - 1 : first - tileBox.right() - 1;
        if (gap < 0 || gap > 20)
            faults << QStringLiteral("%1 drawn from %2 to %3, %4 px from the tile at %5 to %6")
                          .arg(QString::fromLatin1(name))
                          .arg(first)
                          .arg(last)
                          .arg(gap)
                          .arg(tileBox.left())
                          .arg(tileBox.right());
    }
    return faults;
}

class PageHeadersTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;
    QString shown_;

    // The workspace in a window of the given size and language, with the phone panel open.
    DashboardLayoutScreen *workspace(QSize size, const QString &language) {
        if (language != shown_) {
            delete root_;
            root_ = nullptr;
            window_.reset();
            await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), language));
            root_ = settings_test::showRootView(window_, windowManager_, size, QStringLiteral("/home"));
            shown_ = language;
        }
        window_->resize(size);
        DashboardLayoutScreen *home = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return (home = root_->findChild<DashboardLayoutScreen *>()) && home->desktopLayout() &&
                           home->desktopLayout()->phonePanel() &&
                           home->desktopLayout()->phonePanel()->openFactor() == 1.0;
                },
                networkWaitMs))
            return nullptr;
        return home;
    }

    // Lets what a resize or a section change queued land, the fades end, and the layouts settle.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!moving(window_.get()));
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    void save(const QString &name) { QVERIFY(settings_test::saveScreenshot(window_.get(), name)); }

private Q_SLOTS:
    void initTestCase() {
        port_ = settings_test::startSignedInWithEveryRight(server_, windowManager_, preferences_);
        QVERIFY(port_ != 0);
    }

    void cleanupTestCase() {
        delete root_;
        root_ = nullptr;
        window_.reset();
        WindowManager::setInstance(nullptr);
    }

    // Each list page at the widths agents use, beside the open phone panel and beside the wide panel of a call
    // ringing while the agent has the history open (the page some 260 px at 1100): the header's parts keep apart
    // and whole on the page, the count and the add button read whole, and a call list's title stays beside its
    // tile when the statistics go to a line of their own.
    void headerPartsKeepApart_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("ringing");
        QTest::addColumn<QString>("page");
        for (const char *language : {"en", "ar"})
            for (const QSize size : {QSize(1100, 728), QSize(1280, 800), QSize(1366, 768)})
                for (const bool ringing : {false, true})
                    for (const char *page :
                         {"contacts", "leads", "tickets", "callLogs", "answered", "missed", "outbound"})
                        QTest::addRow("%s %s %s %s", language, qPrintable(sizeName(size)),
                                      ringing ? "ringing" : "panel", page)
                            << QString::fromLatin1(language) << size << ringing << QString::fromLatin1(page);
    }
    void headerPartsKeepApart() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, ringing);
        QFETCH(QString, page);
        DashboardLayoutScreen *home = workspace(size, language);
        QVERIFY(home);
        DesktopLayout *layout = home->desktopLayout();
        PhonePanelCubit *panel = home->phonePanel();
        // The agent asks for the history, which the width had hidden: it takes the dialer's place; the call that
        // rings brings the dialer back beside it.
        const bool historyAsked = ringing && !layout->fittedColumns().historyShown();
        if (historyAsked)
            layout->toggleHistoryPanel();
        if (ringing)
            panel->setCallLive(true);
        const auto restore = qScopeGuard([layout, panel, ringing, historyAsked] {
            if (ringing)
                panel->setCallLive(false);
            if (historyAsked)
                layout->togglePhoneTab();
        });
        QTRY_COMPARE(layout->phonePanel()->width(), ringing ? 620 : 360);

        const Page shown = pageNamed(page);
        home->sections()->openLanding(); // away first, so the page is built anew at this size
        home->sections()->emit(shown.section);
        QList<Part> parts;
        QLabel *count = nullptr;
        QAbstractButton *add = nullptr;
        CallListPage *list = nullptr;
        if (shown.crm) {
            QWidget *view = nullptr;
            // The first page of rows is in: the count has a number other than 0.
            QTRY_VERIFY_WITH_TIMEOUT((view = crmView(root_, &count)) && count && !count->text().startsWith(u'0'),
                                     networkWaitMs);
            settle();
            parts = crmParts(view, count, &add);
            QVERIFY(add);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT((list = root_->findChild<CallListPage *>()) && list->isVisible() &&
                                         list->header() && !list->statValues().isEmpty(),
                                     networkWaitMs);
            settle();
            parts = callListParts(list);
        }
        QCOMPARE(window_->size(), size);
        save(QStringLiteral("header_%1_%2_%3_%4").arg(language, sizeName(size), ringing ? "ringing" : "panel", page));
        for (const Part &part : parts)
            QVERIFY2(part.widget && part.widget->isVisible(), qPrintable(part.name + QStringLiteral(" not shown")));

        QStringList faults = overlaps(parts);
        if (count)
            faults << notWhole(QStringLiteral("the count"), count);
        if (add && add->width() < add->sizeHint().width())
            faults << QStringLiteral("%1 is %2 of %3 px wide")
                          .arg(add->objectName())
                          .arg(add->width())
                          .arg(add->sizeHint().width());
        if (list) {
            faults << besideTheTile(list);
            for (QLabel *value : list->header()->findChildren<QLabel *>(QStringLiteral("statValue"))) {
                if (value->isVisible())
                    faults << notWhole(QStringLiteral("a statistic"), value);
            }
        }
        for (const Part &part : parts) {
            if (auto *label = qobject_cast<QLabel *>(part.widget); label && label_fit::whollyElided(label->text()))
                faults << QStringLiteral("%1 elided to nothing").arg(part.name);
            // A strip of chips opens at its start with room for the first one at least.
            if (part.name == u"chip \"All\"" && shownPart(part.widget) != inWindow(part.widget))
                faults << QStringLiteral("the chip \"All\" at %1 shows only %2")
                              .arg(describe(inWindow(part.widget)), describe(shownPart(part.widget)));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    // The rail with every entry and both groups open, at the logical sizes of the common screens and scales
    // (1920×1080 at 1.5×, 2560×1440 at 2×), expanded and collapsed: wherever it is scrolled, no entry shows under
    // the phone button.
    void railEntriesEndAboveThePhoneButton_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("collapsed");
        for (const char *language : {"en", "ar"})
            for (const QSize size : {QSize(1100, 728), QSize(1280, 720), QSize(1366, 768), QSize(1920, 1080)})
                for (const bool collapsed : {false, true})
                    QTest::addRow("%s %s %s", language, qPrintable(sizeName(size)),
                                  collapsed ? "collapsed" : "expanded")
                        << QString::fromLatin1(language) << size << collapsed;
    }
    void railEntriesEndAboveThePhoneButton() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, collapsed);
        DashboardLayoutScreen *home = workspace(size, language);
        QVERIFY(home);
        DesktopLayout *layout = home->desktopLayout();
        NavigationRail *rail = layout->rail();
        if (rail->isCollapsed() != collapsed)
            layout->toggleRailCollapsed();
        const auto expand = qScopeGuard([layout, rail] {
            if (rail->isCollapsed())
                layout->toggleRailCollapsed();
        });
        // Both groups open, as an agent leaves them after a visit to each report.
        for (ExpandableNavItem *group : rail->findChildren<ExpandableNavItem *>()) {
            if (!group->isExpanded() && group->header() && group->header()->isVisible())
                QTest::mouseClick(group->header(), Qt::LeftButton);
        }
        settle();
        QCOMPARE(window_->size(), size);
        PhonePanelPeekButton *button = rail->phoneButton();
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Hide phone panel"));
        QScrollArea *area = rail->findChild<QScrollArea *>();
        QVERIFY(area);
        QList<QWidget *> entries;
        for (NavItem *item : rail->items())
            entries << item;
        for (QLabel *caption : rail->findChildren<QLabel *>(QStringLiteral("railCaption")))
            entries << caption;
        QVERIFY(entries.size() >= 15);
        QScrollBar *bar = area->verticalScrollBar();
        QStringList faults;
        for (const int place : {bar->minimum(), bar->maximum()}) {
            bar->setValue(place);
            settle();
            save(QStringLiteral("rail_%1_%2_%3_%4")
                     .arg(language, sizeName(size), collapsed ? "collapsed" : "expanded")
                     .arg(place == bar->minimum() ? "top" : "end"));
            const QRect under = inWindow(button);
            for (QWidget *entry : entries) {
                if (!entry->isVisible())
                    continue;
                const QRect shown = shownPart(entry);
                if (shown.intersects(under))
                    faults << QStringLiteral("scrolled to %1: \"%2\" %3 under the button %4")
                                  .arg(place)
                                  .arg(entry->property("text").toString(), describe(shown), describe(under));
            }
        }
        // The last entry can be scrolled into full view above the button.
        bar->setValue(bar->maximum());
        settle();
        QWidget *last = nullptr;
        for (QWidget *entry : entries) {
            if (entry->isVisible() && (!last || inWindow(entry).bottom() > inWindow(last).bottom()))
                last = entry;
        }
        QVERIFY(last);
        if (shownPart(last).top() != inWindow(last).top() || shownPart(last).bottom() != inWindow(last).bottom())
            faults << QStringLiteral("the last entry shows only %1 of %2 at the rail's end")
                          .arg(describe(shownPart(last)), describe(inWindow(last)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }
};

} // namespace page_headers

QTEST_MAIN(page_headers::PageHeadersTest)
#include "test_page_headers.moc"
