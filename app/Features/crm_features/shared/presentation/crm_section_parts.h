#pragma once

#include "Features/crm_features/shared/presentation/crm_icons.h"
#include "core/utils/run_detached.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QWidget;

// Pieces the CRM list sections share: the view toggle, the search field, the empty state, the content
// swap that keeps the place of a list that grew, and a call placed at once while numbers are hidden.
namespace crm_section {

// A checkable 36 × 32 button of the table/grid toggle.
QPushButton *viewToggle(CrmIcon icon, const QString &tip, QWidget *parent);
// Paints a toggle button on (filled with accent) or off.
void paintToggle(QPushButton *button, bool on, const QColor &accent);

// The search field with a search icon and a clear button while it holds text: typing reports the text,
// the clear button empties it without a report and runs cleared.
QLineEdit *searchField(const QString &objectName, const QString &placeholder, const QColor &focus,
                       std::function<void(const QString &)> typed, std::function<void()> cleared, QWidget *parent);

// A large icon, a title, a hint and, when given, a button beneath them, centred.
QWidget *emptyState(CrmIcon icon, const QString &title, const QString &hint, QWidget *button);

// Puts view into scroll; with keepPlace the scroll position is restored on the next turn. While the
// content moves, *placing is true, so that a scroll handler can tell it from the agent's scrolling. placed,
// when given, runs on that next turn too, once the content is laid out and back in its place.
void placeContent(QScrollArea *scroll, QWidget *view, bool keepPlace, bool *placing, QWidget *owner,
                  std::function<void()> placed = {});

// In place of a list's loading footer after its next page failed: the failure's text and Retry, the view every
// paged list shows (call_list_views::LoadMoreFailedView). None while no next page failed.
QWidget *loadMoreFailure(const std::optional<QString> &failure, std::function<void()> retry);
// The same for a list state holder (a CrmListCubit): Retry asks for the failed page again.
template <typename ListCubit>
QWidget *loadMoreFailure(ListCubit *list) {
    QPointer<ListCubit> cubit(list);
    return loadMoreFailure(list->state().loadMoreError, [cubit] {
        if (cubit)
            runDetached(cubit->retryLoadMore());
    });
}

// Asks the dial panel to call number at once, with name as the shown name of that call alone. The
// panel's dial rule decides: it refuses while a call is live, and says why in its own bar.
void placeHiddenNumberCall(const QString &number, const QString &name);

struct Header {
    QWidget *widget = nullptr;
    QLabel *count = nullptr;
    QPushButton *tableToggle = nullptr;
    QPushButton *gridToggle = nullptr;
    QAbstractButton *refresh = nullptr;
    QAbstractButton *add = nullptr;
};

// What a section's header does its own way.
struct HeaderVariant {
    QString gridTip = QStringLiteral("Grid view");
    QString gridName = QStringLiteral("gridToggle");
    QString addObjectName; // "add<AddName>Button" when empty
    // Refresh's icon and the add button's fill; the muted icon and the green fill when none.
    std::optional<QColor> buttonAccent;
};

// The section's icon badge in accent, its title and row count, the table/grid toggle, Refresh and the add
// button. Names: "<prefix>Header", "<prefix>Title", "<prefix>Count", "add<AddName>Button"; the buttons keep the
// names tests know. The buttons stand beside the title, or beneath it where the page is too narrow for both.
Header buildHeader(QWidget *parent, CrmIcon icon, const QColor &accent, const QString &title, const QString &addText,
                   const QString &prefix, const QString &addName, const HeaderVariant &variant = {});

struct Search {
    QWidget *widget = nullptr;
    QLineEdit *field = nullptr;
    QWidget *chipsHolder = nullptr; // an empty column for the chips
};

// The narrowest a search field gets while anything shares its line: room for a few typed words beside its icons.
inline constexpr int searchMinWidth = 240;
// Asks the field's line (a HeaderLineLayout) for at least searchMinWidth, and for room to show its whole
// placeholder beside its icons: a placeholder cut short no longer says what the field searches. The line gives
// it that before anything else shares it; only a page narrower than that has the field cut its placeholder.
void keepSearchWidth(QLineEdit *field);

// The search field (see searchField) beside an empty column for the chips.
Search buildSearch(QWidget *parent, const QString &objectName, const QString &placeholder, const QColor &focus,
                   std::function<void(const QString &)> typed, std::function<void()> cleared);

// How near the end of the list a scroll asks for the next page, in pixels.
inline constexpr int loadMoreDistance = 200;
// Whether scroll shows the last loadMoreDistance pixels of its content.
bool nearListEnd(const QScrollArea *scroll);

// Shows page in modes in place of shown, the add or edit page shown so far (if any), which goes once the
// event loop is back: it may be telling us from inside its own state change.
void showInlinePage(QStackedLayout *modes, QWidget *shown, QWidget *page);
// Shows list in modes again and lets shown go as showInlinePage does.
void showList(QStackedLayout *modes, QWidget *list, QWidget *shown);

// Asks before a hand-off of the phone panel replaces a page whose changes are not saved: title (such as
// "Discard Call Log") and text over "Cancel" and "Discard". True only when the agent chose to discard; a
// page that cannot ask keeps what was written.
QCoro::Task<bool> askDiscard(QWidget *context, QString title, QString text);

// The question askDiscard puts.
struct DiscardQuestion {
    QString title;
    QString text;
};

// The question a page puts before it gives way with what it would lose, or none.
using QuestionBeforeLeaving = std::optional<DiscardQuestion> (*)(QWidget *page);

// page is a form open in a side panel: a backdrop click or Escape closes the panel only once the agent discards
// what the page would lose (question, asked of it then); Cancel keeps it as written. Answers what the panel lies on,
// where a save still running when the panel has closed reports; none outside a panel.
QWidget *askBeforePanelCloses(QWidget *page, QuestionBeforeLeaving question);

// One question at a time before a changed page gives way to what came after it (a hand-off of the phone panel,
// another section). While the agent is asked, whatever comes meanwhile only waits (asking()), and the owner acts
// on the newest of it once they have answered.
class DiscardQuestionGate : public QObject {
public:
    explicit DiscardQuestionGate(QObject *owner) : QObject(owner) {}

    bool asking() const { return asking_; }
    // Asks question over context before page gives way. True when page stays: the agent kept it and it is still
    // the page shownNow() answers (one saved or closed during the question has nothing left to keep). Once the
    // gate is gone, with its owner, it answers false and touches nothing.
    QCoro::Task<bool> keeps(QWidget *context, QPointer<QWidget> page, DiscardQuestion question,
                            std::function<QWidget *()> shownNow);

private:
    bool asking_ = false;
};

// The page a hand-off of the phone panel opens on its own, for an agent whose rail does not offer the
// section: the add or edit page without the list. right is the permission that keeps it open. With ask, page
// is the changed page the hand-off would replace: the agent is asked first, and the hand-off waits.
struct HandOffPage {
    HandOffPage() = default;
    HandOffPage(QWidget *page, QString right, std::optional<DiscardQuestion> ask = std::nullopt)
        : page(page), right(std::move(right)), ask(std::move(ask)) {}

    QWidget *page = nullptr;
    QString right;
    std::optional<DiscardQuestion> ask;
};

} // namespace crm_section
