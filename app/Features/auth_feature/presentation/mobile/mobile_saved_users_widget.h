#pragma once

#include "Features/auth_feature/data/models/saved_user.h"
#include "Features/auth_feature/presentation/widgets/box_shadow.h"
#include "Features/auth_feature/presentation/widgets/style_transition.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ProgressAnimation;
class QLabel;

using SavedUserAction = std::function<void(const SavedUser &)>;

// One saved account in the compact list: avatar, name, company and e-mail, and a check mark when it is
// the selected account. A tap selects it; a swipe from the end edge towards the start asks to remove it.
class MobileSavedUserTile : public QWidget, public BoxShadowSource {
    Q_OBJECT
public:
    MobileSavedUserTile(SavedUser user, int index, bool selected, bool dark, SavedUserAction onTap,
                        SavedUserAction onSwipe, QWidget *parent = nullptr);

    const SavedUser &user() const { return user_; }
    bool isSelected() const { return selected_; }
    bool isPressed() const { return pressed_; }
    // How far the tile has been dragged towards the start edge, in pixels.
    qreal swipeOffset() const { return offset_; }
    // Puts a swiped tile back in its place (the removal was not confirmed).
    void restore();
    void setSelected(bool selected);
    // 0 before the tile's entrance, 1 once it has arrived.
    qreal entrance() const;
    QSize sizeHint() const override { return {320, 72}; }

    // The card's colours, which change over 250 ms when the tile is selected or let go.
    struct Look {
        QColor fill;
        QColor border;
        qreal borderWidth = 1;
        QColor shadow;
        bool operator==(const Look &) const = default;
        static Look lerp(const Look &a, const Look &b, double t);
    };
    const Look &look() const { return look_.current(); }
    // The soft green shadow of the selected tile, while it rests in its place.
    std::optional<BoxShadow> boxShadow() const override;

    // The two colours of a position: pair i mod 6.
    static std::pair<QColor, QColor> colourPair(int index);
    // The name a tile shows: the display name, else the e-mail up to its first "@".
    static QString shownName(const SavedUser &user);

protected:
    const QWidget *shadowWidget() const override { return this; }
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The drag towards the start edge: positive, whatever the reading direction.
    qreal towardsStart(qreal dx) const { return isRightToLeft() ? dx : -dx; }
    Look lookFor(bool selected) const;
    void setOffset(qreal offset);

    SavedUser user_;
    int index_;
    bool selected_;
    bool dark_;
    SavedUserAction onTap_;
    SavedUserAction onSwipe_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool swiped_ = false;
    qreal pressX_ = 0;
    qreal offset_ = 0;
    ProgressAnimation *entry_;
    ProgressAnimation *press_;
    StyleTransition<Look> look_;
};

// The "Quick Sign In" block of the compact sign-in screen: a header with the first accounts' initials and
// the count, one tile per account, and the "or sign in manually" divider. Shows nothing for no accounts.
class MobileSavedUsersWidget : public ShadowHost {
    Q_OBJECT
public:
    // animateEntry: the block fades in while rising from 8 % of its height below (the first time
    // the list shows).
    MobileSavedUsersWidget(QList<SavedUser> users, std::optional<SavedUser> selected, bool dark,
                           SavedUserAction onSelect, SavedUserAction onDelete, QWidget *parent = nullptr,
                           bool animateEntry = true);

    const QList<SavedUser> &users() const { return users_; }
    // Marks the selected account's tile; the tiles stay as they are otherwise.
    void setSelected(const std::optional<SavedUser> &selected);

    QList<MobileSavedUserTile *> tiles() const { return tiles_; }
    // The initials shown in the header's circles, first account first.
    QStringList headerInitials() const { return headerInitials_; }
    QString countText() const;

private:
    QWidget *buildHeader();
    QWidget *buildDivider();
    void confirmDelete(const SavedUser &user);

    QList<SavedUser> users_;
    bool dark_;
    SavedUserAction onDelete_;
    QList<MobileSavedUserTile *> tiles_;
    QStringList headerInitials_;
    QLabel *count_ = nullptr;
};
