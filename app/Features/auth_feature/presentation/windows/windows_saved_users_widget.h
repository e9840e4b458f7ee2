#pragma once

#include "Features/auth_feature/data/models/saved_user.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPropertyAnimation;
class QScrollArea;
class WindowsSavedUserCard;

// The saved accounts above the desktop sign-in form: one horizontally scrolling row of cards, a pick fills
// the form, a removal asks first. Shows nothing when the list is empty.
class WindowsSavedUsersWidget : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QList<SavedUser> users;
        std::optional<SavedUser> selected;
        bool dark = false;
        bool compact = false;
    };
    using Handler = std::function<void(const SavedUser &)>;

    WindowsSavedUsersWidget(Inputs inputs, Handler onSelected, Handler onDeleted, QWidget *parent = nullptr);

    // Re-renders with new inputs; the scroll position is kept.
    void setInputs(Inputs inputs);

    QList<WindowsSavedUserCard *> cards() const;
    QScrollArea *scrollArea() const { return scroll_; }
    int rowHeight() const { return inputs_.compact ? 100 : 160; }

    static QString countLine(qsizetype count);

    void scrollLeft();
    void scrollRight();
    // Wheel or touchpad deltas in pixels (positive: towards the end); the larger magnitude wins, the
    // vertical one on a tie.
    void handlePointerScroll(QPointF delta);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildCards();
    void animateScrollTo(int target, int durationMs, QEasingCurve curve);

    Inputs inputs_;
    Handler onSelected_;
    Handler onDeleted_;
    QWidget *countLabelHolder_ = nullptr;
    class QLabel *countLabel_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *row_ = nullptr;
    QPropertyAnimation *scrollAnimation_ = nullptr;
};
