#pragma once

#include "Features/crm_features/shared/logic/crm_compact_rules.h"
#include "Features/crm_features/shared/presentation/crm_icons.h"

#include <QColor>
#include <QCoroTask>
#include <QFrame>
#include <QPixmap>
#include <QScrollArea>

#include <any>
#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The pieces the compact CRM list and details pages are built from.
namespace crm_compact {

// The fixed colours, icon and wording of one CRM entity.
struct Palette {
    QColor primary;
    QColor secondary;
    Glyph icon;
    QString title;
    QString subtitle;
    QString singularNoun;
    QString pluralNoun;

    QColor softTint() const;
    QColor borderTint() const;
    static const Palette &contacts();
    static const Palette &leads();
};

QPixmap glyph(Glyph icon, int size, const QColor &color, qreal devicePixelRatio);
std::optional<QColor> colorOf(const std::optional<QString> &hexText);
// Lays page out as the frame of every page: appBar (none: no bar) over the compact body that build makes.
void scaffoldPage(QWidget *page, QWidget *appBar, std::function<QWidget *(QWidget *)> build);
// A flat 22-unit icon button of a title bar or a row.
QToolButton *iconButton(CrmIcon icon, const QColor &color, const QString &name, QWidget *parent);
// Whether the view is drawn in the dark theme.
bool isDark();
// Runs changed whenever the permission holder above view changes; connects once per holder.
void followPermissions(QWidget *view, std::function<void()> changed);
// Pushes the page that build makes on the navigator above from; none without a navigator.
std::optional<QCoro::Task<std::any>> pushPage(const QWidget *from, std::function<QWidget *()> build);

// The gradient page header: back (when the page can go back), refresh (spinning while loading), add, the
// entity's title and the record count.
class HeroHeader : public QWidget {
    Q_OBJECT
public:
    HeroHeader(const Palette &palette, std::function<void()> onRefresh, std::function<void()> onAdd, QWidget *parent);
    void show(int count, bool isLoading, bool canAdd);
    QString countText() const;
    QAbstractButton *refreshButton() const { return refresh_; }
    QAbstractButton *addButton() const { return add_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Palette &palette_;
    QAbstractButton *back_;
    QAbstractButton *refresh_;
    QAbstractButton *add_;
    QLabel *count_;
};

struct StatusOption {
    int64_t id = 0;
    QString label;
    std::optional<QColor> color;
};

// "All" and one chip per status option; a spinner on the first load, the error with "Retry" when it failed.
class StatusFilters : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> selectAll;
        std::function<void(int64_t)> toggle;
        std::function<void()> retry;
    };
    StatusFilters(const Palette &palette, Actions actions, QWidget *parent);
    void show(const QList<StatusOption> &options, const QList<int64_t> &selected, bool isLoading,
              const QString &errorText);
    QStringList chipTexts() const;

private:
    const Palette &palette_;
    Actions actions_;
    QString shown_;
};

// A card that can be swiped from its end towards its start when swiping is given; once swiped it waits for
// the answer and stays unless that is true. A tap runs tap.
class SwipeCard : public QWidget {
    Q_OBJECT
public:
    struct Gestures {
        std::function<void()> tap;
        std::function<void(std::function<void(bool)>)> swipe;
    };
    SwipeCard(Gestures gestures, QWidget *parent);
    qreal swipeOffset() const { return offset_; }
    // A tap opens the card's record.
    bool opensOnTap() const { return bool(gestures_.tap); }
    QFrame *face() const { return face_; }
    // As tall as its face, whatever the card shows.
    QSize sizeHint() const override { return face_->sizeHint(); }
    QSize minimumSizeHint() const override { return {0, face_->sizeHint().height()}; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The colours of what the swipe uncovers, start to end.
    QColor swipeFrom_{0xEF, 0x44, 0x44};
    QColor swipeTo_{0xDC, 0x26, 0x26};
    bool swipeWord_ = true; // "Delete" beside the icon

private:
    void setOffset(qreal offset);

    Gestures gestures_;
    QFrame *face_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool waiting_ = false;
    qreal pressX_ = 0;
    qreal offset_ = 0;
};

// One record: avatar letter, title with status pill, up to three lines, an action button and edit.
class ListCard : public SwipeCard {
    Q_OBJECT
public:
    struct Inputs {
        QString title;
        QString avatarText;
        QString statusLabel;
        std::optional<QColor> statusColor;
        QList<CardField> fields;
        bool showEdit = false;
        bool showAction = false;
        QString actionTooltip;
        QColor actionColor;
    };
    struct Actions {
        std::function<void()> action;
        std::function<void()> edit;
        Gestures gestures;
    };
    ListCard(const Palette &palette, const Inputs &inputs, Actions actions, QWidget *parent);
    QStringList lineTexts() const;
    QAbstractButton *editButton() const { return edit_; }
    QAbstractButton *actionButton() const { return action_; }

private:
    QAbstractButton *edit_ = nullptr;
    QAbstractButton *action_ = nullptr;
};

// A centred icon in a tinted circle, a bold title and a message.
QWidget *emptyState(const Palette &palette, const QString &title, const QString &message, QWidget *parent = nullptr);
// "Something went wrong", the message and "Try again".
QWidget *errorState(const Palette &palette, const QString &message, std::function<void()> retry,
                    QWidget *parent = nullptr, const QString &title = QStringLiteral("Something went wrong"));
// A small spinner and "Loading more…".
QWidget *loadMoreFooter(const Palette &palette, QWidget *parent = nullptr);
// The search field of a compact list: typing reports the text; the clear button empties it, then cleared.
QLineEdit *searchBar(const QString &hint, std::function<void(const QString &)> typed, std::function<void()> cleared,
                     QWidget *parent);

// A vertical list that scrolls by dragging (mouse too) and reloads when pulled down past its top.
class PullList : public QScrollArea {
    Q_OBJECT
public:
    PullList(std::function<void()> refresh, QWidget *parent);
    // What a pull does once released: shows the spinner, then reloads.
    void pullToRefresh();
    static constexpr int pullDistance = 64;
    // The pull's spinner stays until the owner reports the reload it started as finished.
    void setIndicatorColor(const QColor &color) { indicatorColor_ = color; }
    void reloadFinished();
    bool isRefreshing() const { return indicator_ != nullptr; }

protected:
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeIndicator();

    std::function<void()> refresh_;
    bool armed_ = false;
    QColor indicatorColor_{0x10, 0xB9, 0x81};
    QWidget *indicator_ = nullptr;
};

} // namespace crm_compact
